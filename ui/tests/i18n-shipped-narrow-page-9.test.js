// Share 9 of 14 of the shipped languages' walk (support/shipped-walk.js),
// narrow: the ninth language, one a file, its screens at 960 px; its wide
// walk and the placeholders' order are i18n-shipped-page-9. Each file
// stays well inside the per-file time limit on a loaded machine.
'use strict';
require('./support/shipped-walk').walkShipped(8, 14, 'narrow');
