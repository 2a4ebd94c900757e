// Share 4 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the fourth.
'use strict';
require('./support/shipped-walk').walkShipped(3, 7);
