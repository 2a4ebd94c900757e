// Share 7 of 14 of the shipped languages' walk (support/shipped-walk.js),
// wide: the seventh language, one a file, its screens at 1440 px and a
// translation that puts {2} before {1}; its narrow walk is
// i18n-shipped-narrow-page-7. Each file stays well inside the per-file
// time limit on a loaded machine.
'use strict';
require('./support/shipped-walk').walkShipped(6, 14, 'wide');
