/*
 * Runs shell commands for the workbook tests and checks a saved workbook with two outside readers.
 * Each process is started by run_cmd, which hands back exit status, output and error text.
 * read_back writes a Python script beside the workbook and parses the JSON it prints.
 * libreoffice_agrees first has libreoffice_csv export the sheets, then runs a second script that
 * compares those files with openpyxl's cells. Scripts, error files and exports stay in the
 * caller's folder, and a later call with the same folder replaces them.
 */
#include "workbook_io.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "core/errors.h"
#include "core/files.h"

namespace zelto::xlsx::testing {

namespace fs = std::filesystem;

namespace {

const fs::path kEngine = ZELTO_ENGINE_DIR;

// Rows are lists, so sheet row n is rows[n - 1], while links, fonts, fills and formats are keyed
// by coordinate, such as B2. A colour that is not a plain RGB string becomes None. A rule's fill
// falls back to the background colour when the foreground is missing or zero. Formulas are counted
// in the raw sheet XML, with and without attributes on the element, so the count does not depend
// on how openpyxl reads a cell.
constexpr const char* READ_BACK = R"(import json, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {'sheets': wb.sheetnames, 'tabs': {}}
def colour(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else None
for ws in wb.worksheets:
    t = {}
    t['rows'] = [[c.value for c in row] for row in ws.iter_rows()]
    t['types'] = [[c.data_type for c in row] for row in ws.iter_rows()]
    t['links'] = {}
    for row in ws.iter_rows():
        for c in row:
            if c.hyperlink:
                h = c.hyperlink
                t['links'][c.coordinate] = h.target if h.target else '#' + (h.location or '')
    t['fonts'] = {c.coordinate: [bool(c.font.b), bool(c.font.i), c.font.u, colour(c.font.color),
                  c.font.sz] for row in ws.iter_rows() for c in row if c.value is not None}
    t['fills'] = {c.coordinate: colour(c.fill.fgColor) for row in ws.iter_rows() for c in row
                  if c.fill is not None and c.fill.fill_type == 'solid'}
    t['formats'] = {c.coordinate: c.number_format for row in ws.iter_rows() for c in row
                    if c.number_format != 'General'}
    t['freeze'] = ws.freeze_panes
    t['filter'] = ws.auto_filter.ref
    rules = []
    for r in ws.conditional_formatting:
        for x in r.rules:
            d = x.dxf
            font = [bool(d.font.b), colour(d.font.color)] if d is not None and d.font is not None else None
            fill = None
            if d is not None and d.fill is not None:
                fill = colour(d.fill.fgColor)
                if fill in (None, '00000000'):
                    fill = colour(d.fill.bgColor)
            rules.append({'range': str(r.sqref), 'type': x.type, 'operator': x.operator,
                          'formula': list(x.formula or []), 'font': font, 'fill': fill})
    t['rules'] = rules
    t['tab'] = ws.sheet_properties.tabColor.rgb if ws.sheet_properties.tabColor else None
    t['height1'] = ws.row_dimensions[1].height
    t['merged'] = sorted(str(m) for m in ws.merged_cells.ranges)
    t['choices'] = [[str(v.sqref), v.type, v.formula1] for v in ws.data_validations.dataValidation]
    t['print_titles'] = ws.print_title_rows
    out['tabs'][ws.title] = t
z = zipfile.ZipFile(sys.argv[1])
out['formulas'] = sum(z.read(n).count(b'<f>') + z.read(n).count(b'<f ') for n in z.namelist()
                      if n.startswith('xl/worksheets/'))
print(json.dumps(out))
)";

// Twelve digits hide floating point noise: 0.07 * 100 is 7.000000000000001 and is shown as 7% on
// both sides. Short rows are padded to the sheet's width and blank rows are dropped at the end
// only, so a blank row in the middle still has to match. A failed assert prints up to three
// differing rows from each side.
constexpr const char* COMPARE = R"(import csv, glob, math, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
# LibreOffice writes a share as its hundredfold and "%"; both sides are
# brought to that form with the same precision.
def hundredfold(x):
    return '%.12g%%' % (x * 100)
def shown(c):
    if c.value is None:
        return ''
    if '%' in c.number_format and isinstance(c.value, (int, float)):
        return hundredfold(c.value)
    return str(c.value)
files = sorted(glob.glob(sys.argv[2] + '/*.csv'))
assert len(files) == len(wb.sheetnames), files
for name in wb.sheetnames:
    f = [x for x in files if x.endswith('-' + name + '.csv')][0]
    got = [row for row in csv.reader(open(f, encoding='utf-8'))]
    want = [[shown(c) for c in row] for row in wb[name].iter_rows()]
    width = max([len(r) for r in want] + [0])
    got = [r + [''] * (width - len(r)) for r in got]
    for row, cells in zip(got, wb[name].iter_rows()):
        for i, c in enumerate(cells):
            if '%' in c.number_format and isinstance(c.value, (int, float)) and row[i].endswith('%'):
                row[i] = hundredfold(float(row[i][:-1]) / 100)
    want = [r + [''] * (width - len(r)) for r in want]
    while got and not any(got[-1]): got.pop()
    while want and not any(want[-1]): want.pop()
    assert got == want, (name, [g for g, w in zip(got, want) if g != w][:3],
                         [w for g, w in zip(got, want) if g != w][:3])
print('same')
)";

}  // namespace

// Inside single quotes the shell takes each character literally, so only the quote itself needs
// care: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// cmd is shell text and is run as given, so callers quote their own paths. The folder of err_file
// must exist, or the shell does not start the command.
Ran run_cmd(const std::string& cmd, const fs::path& err_file) {
  Ran r;
  FILE* p = popen((cmd + " 2>" + quote(err_file.string())).c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the command to end, so the error file is complete when it is read below. A
  // status of -1 means that the shell did not exit normally.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  try_read_file(err_file, r.err);
  return r;
}

// args and env go in unquoted so that each can hold several words. env comes after the two -u
// options, so a test can set a cap again.
Ran xlsx(const std::string& args, const fs::path& dir, const std::string& env) {
  return run_cmd("env -u ZELTO_XLSX_HTML_CAP -u ZELTO_XLSX_CAP " + env + " ZELTO_HOME=" +
                     quote(kEngine.string()) + " ZELTO_DOWNLOADS=" + quote((dir / "dl").string()) +
                     " " + quote((kEngine / "app" / "bridge").string()) + " -m zelto_xlsx " + args,
                 dir / "stderr.txt");
}

Json read_back(const fs::path& file) {
  fs::path py = file.parent_path() / "read_back.py";
  // The temporary stream closes at the end of this statement, so the script is wholly on disk
  // before Python starts.
  std::ofstream(py) << READ_BACK;
  Ran r = run_cmd("/usr/bin/python3 " + quote(py.string()) + " " + quote(file.string()),
                  file.parent_path() / "py-stderr.txt");
  // Checked before parsing, so the caller sees Python's own error text and not a complaint about
  // bad JSON.
  if (r.status != 0) throw Error("openpyxl could not read " + file.string() + ": " + r.err);
  return Json::parse(r.out);
}

bool libreoffice_csv(const fs::path& file, const fs::path& dir, std::string& why) {
  fs::path csv = dir / "csv";
  // CSV files of an earlier export would break the comparison, which wants exactly one file per
  // sheet.
  fs::remove_all(csv);
  fs::create_directories(csv);
  // A HOME and a profile of its own keep the conversion apart from a LibreOffice the user has
  // open. dir is put into a file address, so it must be an absolute path.
  Ran lo = run_cmd(
      "HOME=" + quote(dir.string()) + " soffice -env:UserInstallation=file://" + dir.string() +
          "/lo-profile --headless --convert-to " +
          quote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1") +
          " --outdir " + quote(csv.string()) + " " + quote(file.string()),
      dir / "lo-stderr.txt");
  // soffice can exit with 0 although the load failed, so its error text is searched too.
  if (lo.status != 0 || lo.err.find("Error") != std::string::npos) {
    why = "LibreOffice failed: " + lo.out + lo.err;
    return false;
  }
  return true;
}

bool libreoffice_agrees(const fs::path& file, const fs::path& dir, std::string& why) {
  if (!libreoffice_csv(file, dir, why)) return false;
  fs::path csv = dir / "csv";
  fs::path py = dir / "compare.py";
  std::ofstream(py) << COMPARE;
  Ran same = run_cmd("/usr/bin/python3 " + quote(py.string()) + " " + quote(file.string()) + " " +
                         quote(csv.string()),
                     dir / "cmp-stderr.txt");
  why = same.err;
  // The script prints this word after the last sheet has matched, so a failed assert or a script
  // that cannot start gives false. why then holds Python's error text.
  return same.out == "same\n";
}

}  // namespace zelto::xlsx::testing
