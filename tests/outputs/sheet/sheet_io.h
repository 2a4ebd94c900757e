// The audit workbook read back the way a user's spreadsheet program reads
// it: Debian's python3-openpyxl for every cell's value and look, the notes,
// merges, checks of values, conditional formats, charts and sheet views,
// and the archive's own parts for what openpyxl leaves out (note boxes,
// chart sizes, formulas, the Normal font).
#pragma once

#include <filesystem>

#include "core/json.h"

namespace zelto::sheet::testing {

// {"sheets": [titles], "normal_font": [face, size, colour],
//  "formulas": number of <f> elements in the sheets,
//  "note_boxes": ["width:240pt;height:82.5pt", ...],
//  "error_messages": checks of values that refuse other values (openpyxl
//   reads a check without the attribute as refusing, the format as not),
//  "chart_sizes": [[cx, cy], ...] (EMU),
//  "tabs": {title: {"rows", "cells": {ref: {"font": [face, size, bold,
//   italic, colour], "fill", "top", "bottom" ([style, colour]), "align":
//   [h, v, wrap, indent], "format", "link", "note": [text, author]}},
//   "rules": [{"range", "type", "operator", "formula", "font" ([bold,
//   colour, face]), "fill",
//   "scale"}], "checks": [[range, type, operator, formula1, allow_blank]], "merged", "freeze",
//   "filter", "tab", "gridlines", "zoom", "heights": {row: h}, "widths": {col: w}, "charts":
//   [{"type", "title", "anchor", "grouping", "overlap", "gap", "legend", "series": [{"val", "cat",
//   "name", "fill", "points"}]}]}}}
Json read_sheet(const std::filesystem::path& file);

}  // namespace zelto::sheet::testing
