// Share 1 of 14 of the shipped languages' walk (support/shipped-walk.js),
// narrow: the first language, one a file, its screens at 960 px; its wide
// walk and the placeholders' order are i18n-shipped-page-1. Each file
// stays well inside the per-file time limit on a loaded machine.
'use strict';
require('./support/shipped-walk').walkShipped(0, 14, 'narrow');
