// A site's last Listings Check as the engine keeps it in the data folder,
// and a stored DataForSEO login so Local SEO shows it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

// One looked-up location: its page on origin and the profile found for it.
function profileAt(origin, p, phone, street) {
  return {
    page: origin + p,
    asked: 'Harbor Tea',
    answered: true,
    profile: {
      title: 'Harbor Tea',
      address: `${street}, Port Alder, ME 04101`,
      phone,
      url: origin + '/',
      category: 'Tea store',
      claimed: true,
      rating: 4.5
    }
  };
}

// Writes the record of the site served on 127.0.0.1:port, whose locations
// are [path, phone, street] triples.
function keepListings(env, port, origin, locations) {
  const record = {
    at: '2026-11-21T10:00:00Z',
    spent: 0.02,
    locations: locations.map(([p, phone, street]) => profileAt(origin, p, phone, street)),
  };
  const dir = path.join(env.ZELTO_DATA, 'local', `127.0.0.1_${port}`);
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, 'listings.json'), JSON.stringify(record));
  fs.writeFileSync(
      path.join(env.ZELTO_DATA, 'secrets.json'),
      JSON.stringify({'zelto-dataforseo': 'login@example.com:secret'}), {mode: 0o600});
}

module.exports = {keepListings};
