// Share 3 of 4 of the shipped languages' walk (support/shipped-walk.js):
// every fourth language, starting with the third.
'use strict';
require('./support/shipped-walk').walkShipped(2, 4);
