// Share 7 of 7 of the shipped languages' walk (support/shipped-walk.js):
// every seventh language, starting with the seventh.
'use strict';
require('./support/shipped-walk').walkShipped(6, 7);
