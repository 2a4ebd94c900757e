// The public surface of the crawler module, gathered from its parts.
#pragma once

#include "url.h"
#include "groups.h"
#include "growth.h"
#include "images.h"
#include "options.h"
#include "page_family.h"
#include "rewrite.h"
#include "sampler.h"
#include "scope.h"
#include "charset.h"
#include "css_refs.h"
#include "document.h"
#include "extract.h"
#include "html.h"
#include "link_position.h"
#include "render_need.h"
