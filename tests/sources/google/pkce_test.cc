// PKCE and the form encoding of the consent and token requests.
#include <gtest/gtest.h>

#include "sources/google/form.h"
#include "sources/google/google.h"

namespace zelto::google {
namespace {

// Checks code_challenge against the example pair of RFC 7636, and the form encoder and decoder
// against fixed strings.
TEST(Pkce, Rfc7636AppendixB) {
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Form, EncodesAsBrowsersDoAndDecodesTheFirstValue) {
  EXPECT_EQ(
      form_encode(
          {{"redirect_uri", "http://127.0.0.1:5"}, {"scope", "a b"}, {"k~_.-", "\xc3\xa9&="}}),
      "redirect_uri=http%3A%2F%2F127.0.0.1%3A5&scope=a+b&k~_.-=%C3%A9%26%3D");
  // The later code does not replace "a/b c", error has a name but no value and so is absent from
  // the map, and %zz is kept as written because it is not a hexadecimal escape.
  auto got = form_decode("code=a%2Fb+c&code=second&error=&state=s&bare&x=%zz");
  EXPECT_EQ(got,
            (std::map<std::string, std::string>{{"code", "a/b c"}, {"state", "s"}, {"x", "%zz"}}))
      << "the first value wins, empty values and pieces without = are dropped";
}

}  // namespace
}  // namespace zelto::google
