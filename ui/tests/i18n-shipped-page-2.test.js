// Share 2 of 4 of the shipped languages' walk (support/shipped-walk.js):
// every fourth language, starting with the second.
'use strict';
require('./support/shipped-walk').walkShipped(1, 4);
