// Share 1 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the first.
'use strict';
require('./support/shipped-walk').walkShipped(0, 7);
