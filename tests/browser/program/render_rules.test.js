// The render context's rules as plain logic: which addresses are local,
// which answers may serve other pages, and the pacing shared by all pages.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { addressClass, Shared, Limiter } = require(path.join(process.env.ZELTO_SOURCE_DIR || path.join(__dirname, '..', '..', '..'), 'engine', 'browser', 'program', 'render_rules.js'));

test('loopback, private and link-local addresses are told apart', () => {
  const cases = [
    ['127.0.0.1', 'loopback'],
    ['127.8.9.10', 'loopback'],
    ['::1', 'loopback'],
    ['10.255.255.1', 'private'],
    ['172.16.0.1', 'private'],
    ['172.32.0.1', ''],
    ['192.168.1.1', 'private'],
    ['169.254.169.254', 'link-local'],
    ['fe80::1', 'link-local'],
    ['fd00::1', 'private'],
    ['::ffff:10.0.0.1', 'private'],
    ['8.8.8.8', ''],
    ['not-an-ip', ''],
  ];
  for (const [ip, want] of cases) assert.strictEqual(addressClass(ip), want, ip);
});

test('an answer that varies on more than its encoding is not kept', () => {
  const req = (type, method = 'GET') => ({ method: () => method, resourceType: () => type });
  const url = 'https://shop.test/a.css';
  const cases = [
    ['plain stylesheet', 200, req('stylesheet'), {}, true],
    ['Vary: Accept-Encoding', 200, req('stylesheet'), { vary: 'Accept-Encoding' }, true],
    ['Vary: accept-encoding, User-Agent', 200, req('stylesheet'), { vary: 'accept-encoding, User-Agent' }, false],
    ['Vary: Cookie', 200, req('script'), { vary: 'Cookie' }, false],
    ['Vary: *', 200, req('script'), { vary: '*' }, false],
    ['a cookie set', 200, req('image'), { 'set-cookie': 'a=1' }, false],
    ['no-store', 200, req('font'), { 'cache-control': 'private, no-store' }, false],
    ['not 200', 304, req('stylesheet'), {}, false],
    ['a document', 200, req('document'), {}, false],
    ['a POST', 200, req('script', 'POST'), {}, false],
    ['over 8 MiB declared', 200, req('image'), { 'content-length': '8388609' }, false],
  ];
  for (const [why, status, request, headers, want] of cases) assert.strictEqual(Shared.keepable(status, request, url, headers), want, why);
});

test('the limiter lets one request through per interval, in order', async () => {
  const l = new Limiter(50); // 20 ms apart
  const spans = await Promise.all([l.wait(), l.wait(), l.wait()]);
  for (let k = 1; k < spans.length; k += 1) {
    assert.ok(spans[k][1] - spans[k - 1][1] >= 0.019, `release ${k} came ${spans[k][1] - spans[k - 1][1]} s after the one before`);
  }
  assert.ok(spans[0][1] >= spans[0][0]);
});
