// Share 5 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the fifth.
'use strict';
require('./support/shipped-walk').walkShipped(4, 7);
