#include "sheet_io.h"

#include <fstream>

#include "core/errors.h"
#include "workbook_io.h"

namespace zelto::sheet::testing {

namespace {

constexpr const char* READ = R"py(import json, re, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def col(c):
    if isinstance(c, str):
        return c
    return c.rgb if c is not None and isinstance(getattr(c, 'rgb', None), str) else None
def side(s):
    return [s.style, col(s.color)] if s is not None and s.style else None
def title_text(t):
    try:
        return ''.join(r.t for p in t.tx.rich.p for r in (p.r or []))
    except Exception:
        return None
def ref(x):
    try:
        return x.numRef.f if x.numRef is not None else x.strRef.f
    except Exception:
        return None
out = {'sheets': wb.sheetnames, 'tabs': {}}
f0 = wb._fonts[0]
out['normal_font'] = [f0.name, f0.sz, col(f0.color)]
for ws in wb.worksheets:
    t = {'rows': [[c.value for c in row] for row in ws.iter_rows()]}
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style and not c.hyperlink and not c.comment:
                continue
            d = {}
            f = c.font
            d['font'] = [f.name, f.sz, bool(f.b), bool(f.i), col(f.color)]
            if c.fill is not None and c.fill.fill_type == 'solid':
                d['fill'] = col(c.fill.fgColor)
            if side(c.border.top): d['top'] = side(c.border.top)
            if side(c.border.bottom): d['bottom'] = side(c.border.bottom)
            a = c.alignment
            d['align'] = [a.horizontal, a.vertical, bool(a.wrap_text), a.indent]
            if c.number_format != 'General': d['format'] = c.number_format
            if c.hyperlink:
                d['link'] = c.hyperlink.target if c.hyperlink.target else '#' + (c.hyperlink.location or '')
            if c.comment: d['note'] = [c.comment.text, c.comment.author]
            cells[c.coordinate] = d
    t['cells'] = cells
    rules = []
    for r in ws.conditional_formatting:
        for x in r.rules:
            d = x.dxf
            font = None
            if d is not None and d.font is not None:
                font = [bool(d.font.b), col(d.font.color), d.font.name]
            fill = None
            if d is not None and d.fill is not None:
                fill = col(d.fill.bgColor) or col(d.fill.fgColor)
                if fill == '00000000': fill = col(d.fill.fgColor)
            scale = None
            if x.colorScale is not None:
                scale = [[v.type, v.val] for v in x.colorScale.cfvo] + [[col(c)] for c in x.colorScale.color]
            rules.append({'range': str(r.sqref), 'type': x.type, 'operator': x.operator,
                          'formula': list(x.formula or []), 'font': font, 'fill': fill,
                          'scale': scale})
    t['rules'] = rules
    t['checks'] = [[str(v.sqref), v.type, v.operator, v.formula1, bool(v.allow_blank)]
                   for v in ws.data_validations.dataValidation]
    t['merged'] = sorted(str(m) for m in ws.merged_cells.ranges)
    t['freeze'] = ws.freeze_panes
    t['filter'] = ws.auto_filter.ref
    t['tab'] = ws.sheet_properties.tabColor.rgb if ws.sheet_properties.tabColor else None
    t['gridlines'] = ws.sheet_view.showGridLines
    t['zoom'] = ws.sheet_view.zoomScale
    t['heights'] = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    t['widths'] = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
    charts = []
    for ch in ws._charts:
        a = ch.anchor._from
        series = []
        for s in ch.series:
            pts = []
            for p in (s.dPt or []):
                pts.append([p.idx, col(p.spPr.solidFill.srgbClr) if p.spPr and p.spPr.solidFill is not None and p.spPr.solidFill.srgbClr is not None else None,
                            col(p.spPr.ln.solidFill.srgbClr) if p.spPr and p.spPr.ln is not None and p.spPr.ln.solidFill is not None else None])
            fill = None
            if s.spPr is not None and s.spPr.solidFill is not None and s.spPr.solidFill.srgbClr is not None:
                fill = col(s.spPr.solidFill.srgbClr)
            series.append({'val': ref(s.val), 'cat': ref(s.cat),
                           'name': s.tx.strRef.f if s.tx is not None and s.tx.strRef is not None else None,
                           'fill': fill, 'points': pts})
        charts.append({'type': type(ch).__name__, 'title': title_text(ch.title),
                       'anchor': openpyxl.utils.get_column_letter(a.col + 1) + str(a.row + 1),
                       'grouping': getattr(ch, 'grouping', None), 'overlap': getattr(ch, 'overlap', None),
                       'gap': getattr(ch, 'gapWidth', None), 'bar_dir': getattr(ch, 'barDir', None),
                       'legend': ch.legend.position if ch.legend is not None else None,
                       'series': series})
    t['charts'] = charts
    out['tabs'][ws.title] = t
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
out['formulas'] = sum(z.read(n).count(b'<f>') + z.read(n).count(b'<f ') for n in names
                      if n.startswith('xl/worksheets/'))
boxes = []
for n in sorted(names):
    if n.startswith('xl/drawings/vmlDrawing'):
        boxes += re.findall(r'width:[0-9.]+pt;height:[0-9.]+pt', z.read(n).decode())
out['note_boxes'] = boxes
out['error_messages'] = sum(z.read(n).count(b'showErrorMessage="1"') for n in names
                            if n.startswith('xl/worksheets/'))
sizes = []
# A chart's size from its two-cell anchor, over columns and rows of the
# default size (64 and 20 pixels of 9,525 EMU).
for n in sorted(names):
    if re.match(r'xl/drawings/drawing\d+\.xml$', n):
        x = z.read(n).decode()
        for a in re.findall(r'<xdr:from>(.*?)</xdr:from><xdr:to>(.*?)</xdr:to>', x):
            f, t = [[int(v) for v in re.findall(r'>(\d+)<', p)] for p in a]
            sizes.append([(t[0] - f[0]) * 609600 + t[1] - f[1], (t[2] - f[2]) * 190500 + t[3] - f[3]])
out['chart_sizes'] = sizes
print(json.dumps(out))
)py";

}  // namespace

Json read_sheet(const std::filesystem::path& file) {
  std::filesystem::path py = file.parent_path() / "read_sheet.py";
  std::ofstream(py) << READ;
  auto r = xlsx::testing::run_cmd("/usr/bin/python3 " + xlsx::testing::quote(py.string()) + " " +
                                      xlsx::testing::quote(file.string()),
                                  file.parent_path() / "py-stderr.txt");
  if (r.status != 0) throw Error("openpyxl could not read " + file.string() + ": " + r.err);
  return Json::parse(r.out);
}

}  // namespace zelto::sheet::testing
