// Share 6 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the sixth.
'use strict';
require('./support/shipped-walk').walkShipped(5, 7);
