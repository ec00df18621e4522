// A script types through the contract on the headless runtime: a `text` line
// for a box on a window that is not the innermost is refused, and the box
// keeps its text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/headless/headless_runtime.h"
#include "script/script_driver.h"
#include "script/script_reader.h"
#include "typing_forms.h"

TEST(HeadlessTyping, TextIntoAWindowUnderTheInnermostIsRefused) {
  headless::StringSource script(
      "text OwnerBox abc\n"
      "click Open\n"
      "text DialogBox hi\n"
      "text OwnerBox xyz\n");
  headless::ScriptReader reader(script);
  std::ostringstream out;
  script::ScriptDriver driver(reader, out);
  headless::HeadlessRuntime rt(driver);
  typing::Dialog dlg(rt);
  typing::Owner owner(rt, dlg);
  try {
    rt.Run(owner);
    ADD_FAILURE() << "the last line was taken";
  } catch (const headless::ScriptError& e) {
    EXPECT_EQ(std::string(e.what()),
              "line 4: text box 'OwnerBox' is not on the window that takes input now (dlgName)");
  }
  EXPECT_EQ(owner.Box.Text, "abc");
  EXPECT_EQ(dlg.Box.Text, "hi");
}
