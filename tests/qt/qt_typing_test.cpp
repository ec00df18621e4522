// Typing and keys on the Qt runtime go through the contract: a text put into
// the box of a window that is not the innermost is turned away (the box and
// its line edit keep their text), and a key that no widget takes goes to
// DeliverKeyDown from every window, which gives it to the start-up form only
// while that takes input. The delivery observer hears of each before the
// contract decides.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/qt/form_window.h"
#include "platform/qt/qt_runtime.h"
#include "tests/typing_forms.h"

namespace {

struct Heard : forms::DeliveryObserver {
  std::vector<std::string> events;
  void Timer(forms::Timer& t) override { events.push_back("tick " + t.Name); }
  void KeyDown(int key_code, int) override { events.push_back("key " + std::to_string(key_code)); }
  void Click(forms::CommandButton& b) override { events.push_back("click " + b.Name); }
  void CloseBox(forms::Form& f) override { events.push_back("close " + f.Design.Name); }
  void Type(forms::TextBox& box, const std::string& typed) override {
    events.push_back("text " + box.Name + " " + typed);
  }
};

constexpr int kF5 = 116;

TEST(QtTyping, TextAndKeysGoThroughTheContractWhichTurnsAwayAWindowUnderTheInnermost) {
  qtrt::QtRuntime rt;
  typing::Dialog dlg(rt);
  typing::Owner owner(rt, dlg);
  Heard heard;
  rt.SetDeliveryObserver(&heard);
  // The close box ends the program, as an event the runtime delivers.
  auto close_owner = [&] { rt.WindowOf(owner)->close(); };
  Driver drive(close_owner);
  auto shown = [&](const forms::Form& f) { return rt.WindowOf(f) != nullptr && rt.WindowOf(f)->isVisible(); };
  auto edit = [&](const forms::Form& f, const char* name) {
    return qobject_cast<QLineEdit*>(rt.WindowOf(f)->ControlWidget(name));
  };
  std::string owner_edit_under_dialog, owner_box_under_dialog;
  drive.When("the owner is shown", [&] { return shown(owner); }, [&] {
    edit(owner, "OwnerBox")->setText("abc");
    QTest::keyClick(edit(owner, "OwnerBox"), Qt::Key_F5);
    QTest::mouseClick(rt.WindowOf(owner)->ControlWidget("Open"), Qt::LeftButton);
  });
  drive.When("the dialog is shown", [&] { return shown(dlg); }, [&] {
    edit(owner, "OwnerBox")->setText("xyz");
    owner_edit_under_dialog = edit(owner, "OwnerBox")->text().toStdString();
    owner_box_under_dialog = owner.Box.Text;
    edit(dlg, "DialogBox")->setText("hi");
    QTest::keyClick(edit(dlg, "DialogBox"), Qt::Key_F5);  // a line edit leaves F5 to its window
    QTest::mouseClick(rt.WindowOf(dlg)->ControlWidget("Done"), Qt::LeftButton);
  });
  drive.When("the dialog is gone", [&] { return !shown(dlg); }, close_owner);
  drive.Start();
  EXPECT_EQ(rt.Exec([&] { rt.Run(owner); }), 0);
  rt.SetDeliveryObserver(nullptr);
  ASSERT_TRUE(drive.Done()) << "never got to: " << drive.Stuck();

  EXPECT_EQ(owner_box_under_dialog, "abc");
  EXPECT_EQ(owner_edit_under_dialog, "abc") << "the line edit shows what the box kept";
  EXPECT_EQ(owner.Box.Text, "abc");
  EXPECT_EQ(dlg.Box.Text, "hi");
  EXPECT_EQ(owner.keys, std::vector<int>{kF5}) << "the key in the dialog went no further than the contract";
  EXPECT_EQ(heard.events, (std::vector<std::string>{"text OwnerBox abc", "key 116", "click Open", "text OwnerBox xyz",
                                                    "text DialogBox hi", "key 116", "click Done",
                                                    "close frmOwner"}));
}

}  // namespace
