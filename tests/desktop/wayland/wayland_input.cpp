// Input for a Wayland compositor's clients, as a keyboard and a mouse would
// give it, through the compositor's virtual keyboard and virtual pointer.
//
//   wayland_input FIFO WIDTH HEIGHT
//
// Reads commands from FIFO, one a line, until it is closed:
//   key CODE      press and release a key (a Linux input event code)
//   click X Y     move the pointer to (X, Y) of the WIDTH x HEIGHT output and
//                 click its left button
// Each command has reached the compositor when the next is read. Exits with
// status 1, saying why on standard error, when the compositor lacks either
// protocol.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
constexpr std::uint32_t kPressed = 1, kReleased = 0;

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// The keyboard's map, a US layout, in a file that the compositor can map.
bool SendKeymap(zwp_virtual_keyboard_v1* keyboard) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                          : nullptr;
  char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  bool sent = false;
  if (text != nullptr) {
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
      sent = true;
    }
    if (fd >= 0) close(fd);
    std::free(text);
  }
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  if (context != nullptr) xkb_context_unref(context);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wayland_input FIFO WIDTH HEIGHT\n");
    return 2;
  }
  const std::uint32_t width = static_cast<std::uint32_t>(std::atoi(argv[2]));
  const std::uint32_t height = static_cast<std::uint32_t>(std::atoi(argv[3]));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_input: cannot connect to the compositor\n");
    return 1;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display);
  if (g.seat == nullptr || g.keyboards == nullptr || g.pointers == nullptr) {
    std::fprintf(stderr, "wayland_input: the compositor has no seat, virtual keyboard or virtual pointer\n");
    return 1;
  }
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  if (!SendKeymap(keyboard)) {
    std::fprintf(stderr, "wayland_input: cannot make a keymap\n");
    return 1;
  }
  wl_display_roundtrip(display);

  std::uint32_t time = 0;  // milliseconds, as the events are stamped
  std::ifstream commands(argv[1]);
  for (std::string line; std::getline(commands, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "key") {
      std::uint32_t code = 0;
      words >> code;
      zwp_virtual_keyboard_v1_key(keyboard, time += 10, code, kPressed);
      zwp_virtual_keyboard_v1_key(keyboard, time += 10, code, kReleased);
    } else if (command == "click") {
      std::uint32_t x = 0, y = 0;
      words >> x >> y;
      zwlr_virtual_pointer_v1_motion_absolute(pointer, time += 10, x, y, width, height);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, time += 10, kLeftButton, kPressed);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, time += 10, kLeftButton, kReleased);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (!command.empty()) {
      std::fprintf(stderr, "wayland_input: unknown command '%s'\n", command.c_str());
      return 2;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "wayland_input: the compositor went away\n");
      return 1;
    }
  }
  wl_display_disconnect(display);
  return 0;
}
