// Google's official Drive client against the loopback stand-in: its OAuth2
// transport makes the documented resumable upload (a POST that names the
// file and declares its type and length, then a PUT of the bytes to the
// session address Drive gives back), and its Drive client lists the folder.
//
//   node drive_resumable.mjs CLIENTS_FOLDER BASE FILE.xlsx
// prints {"id", "listed"} on one line.
import {createRequire} from 'node:module';
import {readFileSync} from 'node:fs';
import {basename, join} from 'node:path';

const [clients, base, file] = process.argv.slice(2);
const require = createRequire(join(clients, 'package.json'));
const {drive, auth} = require('@googleapis/drive');

const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const oauth = new auth.OAuth2();
oauth.setCredentials({access_token: 'x'});
const d = drive({version: 'v3', auth: oauth, rootUrl: base + '/'});

const folder = (await d.files.create({
  requestBody: {name: 'Zelto exports', mimeType: 'application/vnd.google-apps.folder', parents: ['root']},
  fields: 'id',
})).data.id;
const bytes = readFileSync(file);
const started = await oauth.request({
  url: base + '/upload/drive/v3/files?uploadType=resumable&fields=id,webViewLink',
  method: 'POST',
  headers: {'X-Upload-Content-Type': XLSX, 'X-Upload-Content-Length': String(bytes.length)},
  data: {name: basename(file, '.xlsx'), mimeType: 'application/vnd.google-apps.spreadsheet', parents: [folder]},
});
const location = started.headers.get ? started.headers.get('location') : started.headers.location;
const done = await oauth.request({url: location, method: 'PUT', headers: {'Content-Type': XLSX}, data: bytes});
const listed = await d.files.list({
  q: `'${folder}' in parents and trashed=false`,
  fields: 'files(id)',
  spaces: 'drive',
});
console.log(JSON.stringify({id: done.data.id, listed: listed.data.files.map((f) => f.id)}));
