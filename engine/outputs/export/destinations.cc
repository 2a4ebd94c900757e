// The export destinations: one record each, in the order the window lists
// them, and the row forms of the task boards that take a ticket file in
// their own columns. Priorities follow Must Fix or Review alone, never the
// ticket's stored priority.
#include "core/text.h"
#include "export.h"

namespace zelto::xport {

const std::vector<std::string> TASK = {"Name", "Type",   "Check",      "Page group",
                                       "URLs", "Source", "Description"};

namespace {

constexpr std::size_t TITLE_CHARS = 255;

const std::vector<std::string> ASANA = {"Task Name", "Description", "Sections", "Priority",
                                        "Check",     "Page group",  "URLs",     "Source"};
const std::vector<std::string> CLICKUP = {"Task Name", "Description content", "Priority", "Tags"};
const std::vector<std::string> MONDAY = {"Name", "Priority", "Check",      "Page group",
                                         "URLs", "Source",   "Description"};
const std::vector<std::string> AZURE = {"Work Item Type", "Title", "Description", "Priority",
                                        "Tags"};

std::vector<Dest> table() {
  std::vector<Dest> d;
  d.push_back({.id = "jira",
               .name = "Jira",
               .group = "tasks",
               .what = "One work item per ticket.",
               .doc = "https://support.atlassian.com/jira-cloud-administration/docs/"
                      "import-data-from-a-csv-file/",
               .copy = "jira-*.csv"});
  d.push_back(
      {.id = "linear",
       .name = "Linear",
       .group = "tasks",
       // clang-format off
               .what = "One issue per ticket, through Linear's importer. Requires a workspace admin.",
       // clang-format on
       .doc = "https://linear.app/docs/import-issues",
       .copy = "linear.csv"});
  d.push_back({.id = "asana",
               .name = "Asana",
               .group = "tasks",
               .what = "One task per ticket, in a Must Fix or Review section, with custom fields.",
               .doc = "https://asana.com/guide/help/api/csv-importer",
               .cols = ASANA,
               .row = asana_row,
               .limit = 2000});
  d.push_back({.id = "clickup",
               .name = "ClickUp",
               .group = "tasks",
               .what = "One task per ticket.",
               .doc = "https://help.clickup.com/hc/en-us/articles/6310013015447",
               .cols = CLICKUP,
               .row = clickup_row,
               .limit = 10000});
  d.push_back({.id = "monday",
               .name = "monday.com",
               .group = "tasks",
               // clang-format off
               .what = "One item per ticket. Choose Name as the item name; Priority imports as a status column.",
               // clang-format on
               .doc = "https://support.monday.com/hc/en-us/articles/360000224339",
               .cols = MONDAY,
               .row = monday_row,
               .limit = 8000});
  d.push_back({.id = "azure",
               .name = "Azure DevOps Boards",
               .group = "tasks",
               .what = "One Task work item per ticket.",
               .doc = "https://learn.microsoft.com/en-us/azure/devops/boards/queries/"
                      "import-work-items-from-csv",
               .cols = AZURE,
               .row = azure_row,
               .limit = 1000});
  d.push_back({.id = "notion",
               .name = "Notion",
               .group = "tasks",
               .what = "A database with one row per ticket.",
               .doc = "https://www.notion.com/help/import-data-into-notion",
               .cols = TASK,
               .row = task_row});
  d.push_back({.id = "airtable",
               .name = "Airtable",
               .group = "tasks",
               .what = "A table with one row per ticket.",
               .doc = "https://support.airtable.com/docs/importing-data-into-airtable",
               .cols = TASK,
               .row = task_row});
  d.push_back({.id = "smartsheet",
               .name = "Smartsheet",
               .group = "tasks",
               // clang-format off
               .what = "A sheet with one row per ticket. Import requires a Smartsheet Pro, Business or Enterprise plan.",
               // clang-format on
               .doc = "https://help.smartsheet.com/articles/522214-import-files-create-new-sheets",
               .cols = TASK,
               .row = task_row,
               .limit = 20000});
  d.push_back({.id = "basecamp",
               .name = "Basecamp",
               .group = "tasks",
               // clang-format off
               .what = "A to-do list file: a Must Fix list and a Review list, one to-do per ticket. Drop it on a To-dos card.",
               // clang-format on
               .doc = "https://basecamp.com/help/guides/todos",
               .markdown_todos = true});
  d.push_back({.id = "trello",
               .name = "Trello",
               .group = "tasks",
               .what = "",
               .doc = "https://support.atlassian.com/trello/docs/importing-data-into-trello/",
               .csv = false,
               // clang-format off
               .instead = "Trello has no import of its own; Atlassian points to Power-Ups that import a CSV, which can take the Asana or monday.com file"});
  // clang-format on
  d.push_back({.id = "github",
               .name = "GitHub Issues",
               .group = "tasks",
               .what = "",
               .doc = "https://docs.github.com/en/issues/tracking-your-work-with-issues/"
                      "creating-an-issue",
               .csv = false,
               // clang-format off
               .instead = "GitHub has no CSV import: issues are made one by one or through its API, like Send to Jira"});
  // clang-format on
  d.push_back({.id = "csv",
               .name = "CSV files",
               .group = "tables",
               .what = "URLs, flags and tickets, one file each, for any tool.",
               .doc = "",
               .tables = true});
  d.push_back({.id = "sheets",
               .name = "Google Sheets",
               .group = "tables",
               .what = "URLs, flags and tickets, one file each. Import each as a sheet.",
               .doc = "https://support.google.com/docs/answer/40608",
               .tables = true});
  d.push_back({.id = "excel",
               .name = "Microsoft Excel",
               .group = "tables",
               .what = "URLs, flags and tickets, one file each. UTF-8 with BOM.",
               .doc = "https://support.microsoft.com/en-us/office/"
                      "import-or-export-text-txt-or-csv-files-5250ac4c-663c-47ce-937b-339e391393ba",
               .tables = true,
               .bom = true});
  d.push_back({.id = "looker",
               .name = "Looker Studio",
               .group = "tables",
               .what = "URLs, flags and tickets as data sources, one file each, with no line "
                       "breaks inside cells.",
               .doc = "https://support.google.com/looker-studio/answer/7068624",
               .tables = true,
               .flat = true});
  return d;
}

std::string text_of(const Json& t, const char* key) {
  auto it = t.find(key);
  if (it == t.end()) throw Error(std::string("A ticket has no \"") + key + "\" field.");
  return it->is_string() ? it->get<std::string>() : (it->is_null() ? "" : dumps(*it));
}

Json field(const Json& t, const char* key) {
  auto it = t.find(key);
  if (it == t.end()) throw Error(std::string("A ticket has no \"") + key + "\" field.");
  return *it;
}

std::string title(const Json& t) {
  return first_code_points(text_of(t, "summary"), TITLE_CHARS);
}

}  // namespace

const std::vector<Dest>& DEST() {
  static const std::vector<Dest> D = table();
  return D;
}

const Dest* dest_of(std::string_view id) {
  for (const Dest& d : DEST()) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

Json destinations() {
  Json out = Json::array();
  for (const Dest& d : DEST()) {
    out.push_back({{"id", d.id},
                   {"name", d.name},
                   {"group", d.group},
                   {"what", d.what},
                   {"doc", d.doc},
                   {"csv", d.csv},
                   {"instead", d.instead}});
  }
  return out;
}

Row task_row(const Json& t) {
  return {title(t),
          fix(t) ? "Must Fix" : "Review",
          field(t, "check"),
          field(t, "template"),
          field(t, "urls"),
          field(t, "source"),
          body(t)};
}

Row asana_row(const Json& t) {
  return {title(t),
          body(t),
          fix(t) ? "Must Fix" : "Review",
          fix(t) ? "High" : "Medium",
          field(t, "check"),
          field(t, "template"),
          field(t, "urls"),
          field(t, "source")};
}

Row clickup_row(const Json& t) {
  std::string tags = "seo,zelto," + text_of(t, "check") + "," + lower(text_of(t, "kind"));
  return {title(t), body(t), fix(t) ? 2 : 3, tags};
}

Row monday_row(const Json& t) {
  return {title(t),
          fix(t) ? "High" : "Medium",
          field(t, "check"),
          field(t, "template"),
          field(t, "urls"),
          field(t, "source"),
          body(t)};
}

Row azure_row(const Json& t) {
  std::string tags = "SEO; Zelto; " + text_of(t, "check") + "; " + text_of(t, "kind");
  return {"Task", title(t), body(t, html), fix(t) ? 2 : 3, tags};
}

}  // namespace zelto::xport
