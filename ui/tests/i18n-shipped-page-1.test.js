// Share 1 of 4 of the shipped languages' walk (support/shipped-walk.js):
// every fourth language, starting with the first.
'use strict';
require('./support/shipped-walk').walkShipped(0, 4);
