// Share 2 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the second.
'use strict';
require('./support/shipped-walk').walkShipped(1, 7);
