// Share 5 of 14 of the shipped languages' walk (support/shipped-walk.js),
// narrow: the fifth language, one a file, its screens at 960 px; its wide
// walk and the placeholders' order are i18n-shipped-page-5. Each file
// stays well inside the per-file time limit on a loaded machine.
'use strict';
require('./support/shipped-walk').walkShipped(4, 14, 'narrow');
