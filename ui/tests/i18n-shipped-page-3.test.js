// Share 3 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the third.
'use strict';
require('./support/shipped-walk').walkShipped(2, 7);
