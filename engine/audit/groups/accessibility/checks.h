// The element tests, selectors and page judgments of the accessibility
// group. Element tests answer true for an element at fault; page tests
// answer the evidence text of a page, or the empty text for a pass. Each
// takes the run's Driver for the page's visibility index, names and shared
// element lists.
#pragma once

#include <string>
#include <vector>

#include "driver.h"

namespace zelto::checks::accessibility {

// Roles and attributes.
bool bad_role_value(Node e);
bool deprecated_role(Node e);
bool role_not_allowed(Node e);
bool focusable_inside(Driver& D, Node e, const Doc& d);
bool focusable_presentational(Node e);
bool unknown_aria_attr(Node e);
bool unsupported_aria_attr(Node e);
bool conditional(Node e);
bool bad_scope(Node e);
bool braille_only(Driver& D, Node e, const Doc& d);
bool prohibited(Driver& D, Node e, const Doc& d);
bool required(Driver& D, Node e, const Doc& d);
bool kids_bad(Driver& D, Node e, const Doc& d);
bool parent_bad(Driver& D, Node e, const Doc& d);
std::vector<Node> control_groups(Driver& D, const std::string& u, const Doc& d);
bool group_bad(Driver& D, Node e, const Doc& d);
bool bad_aria_values(Driver& D, Node e, const Doc& d);
std::string refdup(Driver& D, const std::string& u, const Doc& d);

// Names of controls, fields, frames, images, containers and header cells.
extern const std::string FIELDS;
bool label_mismatch(Driver& D, Node e, const Doc& d);
bool several_labels(Driver& D, Node e, const Doc& d);
bool untitled_frame(Driver& D, Node e, const Doc& d);
bool object_no_alt(Driver& D, Node e, const Doc& d);
bool unlabelled_field(Driver& D, Node e, const Doc& d);
bool title_only_name(Driver& D, Node e, const Doc& d);
Selector named_roles(std::shared_ptr<Driver> D, Words rs);
bool lacks_aria_name(Driver& D, Node e, const Doc& d);
std::vector<Node> region_elements(Driver& D, const std::string& u, const Doc& d);
bool unnamed_range(Driver& D, Node e, const Doc& d);
std::vector<Node> img_role_elements(Driver& D, const std::string& u, const Doc& d);
std::vector<Node> svg_images(Driver& D, const std::string& u, const Doc& d);
bool svg_untitled(Driver& D, Node e, const Doc& d);
std::vector<Node> header_cells(Driver& D, const std::string& u, const Doc& d);
bool empty_header(Driver& D, Node e, const Doc& d);
bool th_other_role(Node e);
bool unnamed_input_role(Driver& D, Node e, const Doc& d);

// Headings, sections, landmarks and the bypass of repeated blocks.
std::vector<Node> h_one(Driver& D, const std::string& u, const Doc& d);
std::string first_heading(Driver& D, const std::string& u, const Doc& d);
std::string no_h1(Driver& D, const std::string& u, const Doc& d);
std::vector<Node> heading_elements(Driver& D, const std::string& u, const Doc& d);
std::string levels(Driver& D, const std::string& u, const Doc& d);
std::string empty_sections(Driver& D, const std::string& u, const Doc& d);
std::vector<Node> lms(Driver& D, const Doc& d, const std::string& want);
std::string nested_landmark(Driver& D, const Doc& d, const std::string& want);
std::string duplicate_count_text(const std::string& role, std::size_t n);
std::string no_main(Driver& D, const std::string& u, const Doc& d);
std::string landmarks_same(Driver& D, const std::string& u, const Doc& d);
std::string bypass(Driver& D, const std::string& u, const Doc& d);

// Keyboard, clicks, media and repeated names.
bool hidden_focus(Driver& D, Node e, const Doc& d);
std::vector<Node> presentational_parents(Driver& D, const std::string& u, const Doc& d);
bool nested(Driver& D, Node e, const Doc& d);
bool custom_click(Node e);
std::string click_label(const std::vector<Node>& bad);
bool positive_tabindex(Node e);
bool no_controls(Node e);
std::string same_name(Driver& D, const std::string& u, const Doc& d);
std::string accesskeys_same(Driver& D, const std::string& u, const Doc& d);
bool focus_role(Node e);

// Document settings, spacing, lists, autocomplete, frames, skip links, titles.
std::string refresh(Driver& D, const Doc& d, double lo, double hi);
std::string zoom(Driver& D, const std::string& u, const Doc& d, double minimum, double lower);
bool bad_lang(Node e);
std::string dup_ids(Driver& D, const std::string& u, const Doc& d);
bool spacing(Node e);
std::string dl(Driver& D, const std::string& u, const Doc& d);
bool loose_dt_dd(Node e);
extern const std::string AUTOCOMPLETE_XP;
bool autoc(std::string_view v);
bool auto_bad(Node e);
std::string frame_titles_same(Driver& D, const std::string& u, const Doc& d);
std::string skip(Driver& D, const std::string& u, const Doc& d);
std::string titles_count(const std::string& u, const Doc& d);

// The first n code points of s.
std::string cut(std::string_view s, std::size_t n);

}  // namespace zelto::checks::accessibility
