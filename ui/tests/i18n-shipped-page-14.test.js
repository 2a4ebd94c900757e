// Share 14 of 14 of the shipped languages' walk (support/shipped-walk.js):
// the fourteenth language, one a file, so each file stays well inside the
// per-file time limit on a loaded machine.
'use strict';
require('./support/shipped-walk').walkShipped(13, 14);
