// Sends a workbook to the loopback Google stand-in the way the Drive send
// does, through Google's official Node clients, so the test can hold the
// stand-in (and so the send) to what those clients put on the wire.
//   node drive_clients.mjs <stand-in origin> <workbook.xlsx>
// Prints one JSON line: the folder, the sheet's id and link, its tab titles
// and the status of the cell update.
import fs from 'node:fs';
import { auth, drive } from '@googleapis/drive';
import { sheets } from '@googleapis/sheets';

const [origin, workbook] = process.argv.slice(2);
const FOLDER = 'Zelto exports';
const FOLDER_MIME = 'application/vnd.google-apps.folder';

const client = new auth.OAuth2({
  clientId: 'c',
  clientSecret: 's',
  endpoints: { oauth2TokenUrl: `${origin}/token` },
});
client.setCredentials({ refresh_token: 'refresh-1' });
const files = drive({ version: 'v3', auth: client, rootUrl: `${origin}/` }).files;
const book = sheets({ version: 'v4', auth: client, rootUrl: `${origin}/` }).spreadsheets;

const found = await files.list({
  q: `name='${FOLDER}' and mimeType='${FOLDER_MIME}' and trashed=false`,
  fields: 'files(id)',
  spaces: 'drive',
});
let folder = found.data.files?.[0]?.id;
if (!folder) {
  const made = await files.create({ requestBody: { name: FOLDER, mimeType: FOLDER_MIME }, fields: 'id' });
  folder = made.data.id;
}
const sent = await files.create({
  requestBody: { name: 'All flags', mimeType: 'application/vnd.google-apps.spreadsheet', parents: [folder] },
  media: {
    mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    body: fs.createReadStream(workbook),
  },
  fields: 'id,webViewLink',
}, { rootUrl: `${origin}/` }); // the upload address is built from the call's own options
const tabs = (await book.get({ spreadsheetId: sent.data.id, fields: 'sheets.properties(sheetId,title)' }))
  .data.sheets.map((s) => s.properties);
const update = await book.values.batchUpdate({
  spreadsheetId: sent.data.id,
  requestBody: {
    valueInputOption: 'USER_ENTERED',
    data: [{ range: `'${tabs[0].title}'!B2`, values: [[`=HYPERLINK("#gid=${tabs[1].sheetId}","next")`]] }],
  },
});
console.log(JSON.stringify({
  folder,
  id: sent.data.id,
  link: sent.data.webViewLink,
  tabs: tabs.map((t) => t.title),
  updated: update.status,
}));
