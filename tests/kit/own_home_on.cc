// Linked into the test programs whose tests start a browser or a window
// (zelto_test(... OWN_HOME)): each test runs with a home of its own in its
// scratch folder, where the browser's crash reports and the desktop's
// settings land, rather than in the clean home that must stay empty.
namespace zelto::testkit {
bool tests_own_home() {
  return true;
}
}  // namespace zelto::testkit
