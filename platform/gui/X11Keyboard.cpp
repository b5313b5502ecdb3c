#include "platform/gui/X11Keyboard.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gui/X11Windows.h"

namespace x11 {

namespace {

// The device that stands for the core keyboard.
constexpr std::uint16_t kUseCoreKeyboard = 0x100;

// The start of the XKB GetControls reply, as the protocol lays it out;
// the controls after the repeat interval are not read.
struct GetControlsReply {
  std::uint8_t response_type;
  std::uint8_t device_id;
  std::uint16_t sequence;
  std::uint32_t length;
  std::uint8_t mouse_keys_default_button;
  std::uint8_t num_groups;
  std::uint8_t groups_wrap;
  std::uint8_t internal_mods_mask;
  std::uint8_t ignore_lock_mods_mask;
  std::uint8_t internal_mods_real_mods;
  std::uint8_t ignore_lock_mods_real_mods;
  std::uint8_t pad0;
  std::uint16_t internal_mods_vmods;
  std::uint16_t ignore_lock_mods_vmods;
  std::uint16_t repeat_delay;
  std::uint16_t repeat_interval;
};
static_assert(offsetof(GetControlsReply, repeat_delay) == 20);
static_assert(offsetof(GetControlsReply, repeat_interval) == 22);

struct GetControlsCookie {
  unsigned int sequence;
};

struct XkbCalls {
  xcb_extension_t* extension;
  GetControlsCookie (*get_controls)(xcb_connection_t*, std::uint16_t);
  GetControlsReply* (*get_controls_reply)(xcb_connection_t*, GetControlsCookie, xcb_generic_error_t**);
};

// Resolved once from the library Qt's plugin loaded (never loaded here).
const XkbCalls* LoadCalls() {
  void* xkb = dlopen("libxcb-xkb.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!xkb) return nullptr;
  static XkbCalls calls;
  const bool all = Resolve(xkb, "xcb_xkb_id", calls.extension) &&
                   Resolve(xkb, "xcb_xkb_get_controls", calls.get_controls) &&
                   Resolve(xkb, "xcb_xkb_get_controls_reply", calls.get_controls_reply);
  // The reference NOLOAD took is dropped; Qt's own keeps the library in.
  dlclose(xkb);
  return all ? &calls : nullptr;
}

}  // namespace

std::optional<KeyboardRepeat> KeyboardRepeatSettings() {
  xcb_connection_t* c = Connection();
  const XcbCalls* xcb = Calls();
  if (!c || !xcb) return std::nullopt;
  static const XkbCalls* calls = LoadCalls();
  if (!calls) return std::nullopt;
  // A request of an extension the server lacks would close the connection.
  const xcb_query_extension_reply_t* extension = xcb->get_extension_data(c, calls->extension);
  if (!extension || !extension->present) return std::nullopt;
  GetControlsReply* reply = calls->get_controls_reply(c, calls->get_controls(c, kUseCoreKeyboard), nullptr);
  if (!reply) return std::nullopt;
  const KeyboardRepeat repeat{reply->repeat_delay, reply->repeat_interval};
  std::free(reply);
  if (repeat.interval_ms <= 0) return std::nullopt;
  return repeat;
}

}  // namespace x11
