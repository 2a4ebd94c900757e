// Share 4 of 4 of the shipped languages' walk (support/shipped-walk.js):
// every fourth language, starting with the fourth.
'use strict';
require('./support/shipped-walk').walkShipped(3, 4);
