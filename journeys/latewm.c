// journey-latewm: a reparenting window manager for the journeys that is
// always behind, as a manager is on a busy machine.
//
// It gets a turn only every LATEWM_DELAY_MS (1000 unless set), and in a
// turn does what it was asked since the last one, in the order it was
// asked. A window that asks to be mapped is put into a frame of the
// manager's own, made at the screen's top-left, and only at the next turn
// is the frame moved to where the window asked to be and shown, window
// first (as openbox places a frame before it shows it). A program reads
// what the server says of its window in between, while the frame lies at
// (0, 0); the manager sends the window no notice of the frame's move, as
// the window ends up where it asked to be (openbox does the same). Every
// request of a framed window it answers, at its next turn, with a notice
// of where the window is to be. A window that leaves is let go at once.
// Focus, decorations and stacking beyond "new frames on top" and what a
// window asks for are left to the program.

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

enum { kMaxClients = 256, kMaxPending = 4096 };

typedef struct {
  xcb_window_t client;
  xcb_window_t frame;  // none when the slot is free
  int16_t x, y;        // where the window is to be: the frame's place
  uint16_t width, height;
  long long place_at;  // when the frame is placed and shown; 0 once it is
} Client;

// An event the manager acts on once its time has come.
typedef struct {
  xcb_generic_event_t* event;
  long long due;
} Pending;

static xcb_connection_t* c;
static xcb_window_t root;
static Client clients[kMaxClients];
static Pending pending[kMaxPending];
static int pending_first, pending_count;
static long long delay_ms = 1000;
static long long started;
static xcb_atom_t wm_state;

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// What the manager did, on its standard error (the journey keeps it).
static void Log(const char* format, ...) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  fprintf(stderr, "%02ld:%02ld:%02ld.%03ld ", (long)(t.tv_sec / 3600 % 24), (long)(t.tv_sec / 60 % 60),
          (long)(t.tv_sec % 60), (long)(t.tv_nsec / 1000000));
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
}

// The manager gets its turn every delay_ms, as a process does on a busy
// machine: the first turn after `time`.
static long long NextTurn(long long time) { return started + ((time - started) / delay_ms + 1) * delay_ms; }

static xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return atom;
}

static Client* Framed(xcb_window_t client) {
  for (int i = 0; i < kMaxClients; ++i)
    if (clients[i].frame && clients[i].client == client) return &clients[i];
  return NULL;
}

static void SetWmState(xcb_window_t window, uint32_t state) {
  const uint32_t value[2] = {state, XCB_WINDOW_NONE};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wm_state, wm_state, 32, 2, value);
}

// Tells the window where it is to be on the screen.
static void SendNotice(const Client* k) {
  xcb_configure_notify_event_t notice;
  memset(&notice, 0, sizeof notice);
  notice.response_type = XCB_CONFIGURE_NOTIFY;
  notice.event = notice.window = k->client;
  notice.x = k->x;
  notice.y = k->y;
  notice.width = k->width;
  notice.height = k->height;
  xcb_send_event(c, 0, k->client, XCB_EVENT_MASK_STRUCTURE_NOTIFY, (const char*)&notice);
}

// A window asks to be mapped: into a new frame at the screen's top-left,
// placed at the next turn. The move the window asked for just before and
// its going into the frame reach the server together, so the program
// reads the notice of its move while the window lies in the frame.
static void Frame(xcb_window_t window) {
  Client* k = NULL;
  for (int i = 0; i < kMaxClients && !k; ++i)
    if (!clients[i].frame) k = &clients[i];
  if (Framed(window) || !k) {
    xcb_map_window(c, window);
    return;
  }
  const xcb_get_geometry_cookie_t asked = xcb_get_geometry(c, window);
  const xcb_window_t frame = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_change_save_set(c, XCB_SET_MODE_INSERT, window);
  xcb_reparent_window(c, window, frame, 0, 0);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, asked, NULL);
  if (!g) {
    // The window is gone.
    xcb_destroy_window(c, frame);
    return;
  }
  k->client = window;
  k->frame = frame;
  k->x = g->x;
  k->y = g->y;
  k->width = g->width;
  k->height = g->height;
  const uint32_t size[] = {g->width, g->height};
  xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  k->place_at = NextTurn(Now());
  Log("framed 0x%x at the origin, to be placed at %d,%d", window, k->x, k->y);
  free(g);
}

// The frame goes where the window is to be, and both are shown.
static void Place(Client* k) {
  const uint32_t at[] = {(uint32_t)k->x, (uint32_t)k->y};
  xcb_configure_window(c, k->frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
  SetWmState(k->client, 1);
  xcb_map_window(c, k->client);
  xcb_map_window(c, k->frame);
  k->place_at = 0;
  Log("placed and showed 0x%x at %d,%d", k->client, k->x, k->y);
}

// The window left or was withdrawn: out of its frame, back onto the root
// where it was to be, hidden.
static void Release(Client* k, int destroyed) {
  if (!destroyed) {
    xcb_unmap_window(c, k->client);
    xcb_reparent_window(c, k->client, root, k->x, k->y);
    xcb_change_save_set(c, XCB_SET_MODE_DELETE, k->client);
    SetWmState(k->client, 0);
  }
  xcb_destroy_window(c, k->frame);
  memset(k, 0, sizeof *k);
}

static void Configure(const xcb_configure_request_event_t* r) {
  Client* k = Framed(r->window);
  if (!k) {
    // Not framed: carried out as asked.
    uint32_t values[7];
    int n = 0;
    if (r->value_mask & XCB_CONFIG_WINDOW_X) values[n++] = (uint32_t)r->x;
    if (r->value_mask & XCB_CONFIG_WINDOW_Y) values[n++] = (uint32_t)r->y;
    if (r->value_mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = r->width;
    if (r->value_mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = r->height;
    if (r->value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = r->border_width;
    if (r->value_mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = r->sibling;
    if (r->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = r->stack_mode;
    xcb_configure_window(c, r->window, r->value_mask, values);
    return;
  }
  // Framed: the window takes the size, the frame the place (once it is
  // placed) and the stacking, and the window hears where it is to be.
  if (r->value_mask & XCB_CONFIG_WINDOW_X) k->x = r->x;
  if (r->value_mask & XCB_CONFIG_WINDOW_Y) k->y = r->y;
  if (r->value_mask & XCB_CONFIG_WINDOW_WIDTH) k->width = r->width;
  if (r->value_mask & XCB_CONFIG_WINDOW_HEIGHT) k->height = r->height;
  const uint32_t size[] = {k->width, k->height};
  xcb_configure_window(c, k->client, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  uint32_t frame[5];
  int n = 0;
  uint16_t mask = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  if (!k->place_at) {
    mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    frame[n++] = (uint32_t)k->x;
    frame[n++] = (uint32_t)k->y;
  }
  frame[n++] = k->width;
  frame[n++] = k->height;
  if (r->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) {
    mask |= XCB_CONFIG_WINDOW_STACK_MODE;
    frame[n++] = r->stack_mode;
  }
  xcb_configure_window(c, k->frame, mask, frame);
  SendNotice(k);
}

static void Handle(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_MAP_REQUEST:
      Frame(((const xcb_map_request_event_t*)event)->window);
      break;
    case XCB_CONFIGURE_REQUEST:
      Configure((const xcb_configure_request_event_t*)event);
      break;
    default:
      break;
  }
}

// The window a withdrawal is about: one that unmapped itself in its
// frame, withdrew (a notice sent to the root, for a window the manager has
// not shown yet) or was destroyed; none for anything else.
static xcb_window_t Withdrawn(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_UNMAP_NOTIFY: {
      const xcb_unmap_notify_event_t* e = (const xcb_unmap_notify_event_t*)event;
      const Client* k = Framed(e->window);
      return k && (e->event == k->frame || e->event == root) ? e->window : XCB_WINDOW_NONE;
    }
    case XCB_DESTROY_NOTIFY:
      return ((const xcb_destroy_notify_event_t*)event)->window;
    default:
      return XCB_WINDOW_NONE;
  }
}

// A window that leaves is let go at once, and a map it asked for before
// is dropped: a frame left standing empty would take the clicks meant for
// what lies under it.
static void LetGo(xcb_window_t window, int destroyed) {
  Client* k = Framed(window);
  if (k) Release(k, destroyed);
  for (int i = 0; i < pending_count; ++i) {
    Pending* p = &pending[(pending_first + i) % kMaxPending];
    if (p->event && (p->event->response_type & 0x7f) == XCB_MAP_REQUEST &&
        ((const xcb_map_request_event_t*)p->event)->window == window) {
      free(p->event);
      p->event = NULL;
    }
  }
}

int main(void) {
  const char* delay = getenv("LATEWM_DELAY_MS");
  if (delay && *delay) delay_ms = atoll(delay);
  if (delay_ms < 1) delay_ms = 1;
  started = Now();
  c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "journey-latewm: no X display\n");
    return 1;
  }
  root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &events));
  if (error) {
    fprintf(stderr, "journey-latewm: another window manager runs on this display\n");
    free(error);
    return 1;
  }
  wm_state = Atom("WM_STATE");
  // Named as a manager only now that it manages: who waits for the name
  // may map windows.
  const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t name = Atom("_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom("UTF8_STRING");
  const xcb_window_t self = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, NULL);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, name, utf8, 8, 6, "latewm");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
  xcb_flush(c);

  struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    // What came in is acted on at the manager's next turn, in the order it
    // came: a window's move and map, asked for together, are carried out
    // together.
    const long long due = NextTurn(Now());
    for (xcb_generic_event_t* event; (event = xcb_poll_for_event(c));) {
      const xcb_window_t withdrawn = Withdrawn(event);
      if (withdrawn != XCB_WINDOW_NONE) {
        LetGo(withdrawn, (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY);
        free(event);
        continue;
      }
      if (pending_count == kMaxPending) {
        fprintf(stderr, "journey-latewm: more than %d events behind\n", kMaxPending);
        return 1;
      }
      pending[(pending_first + pending_count++) % kMaxPending] = (Pending){event, due};
    }
    if (xcb_connection_has_error(c)) return 0;
    const long long now = Now();
    while (pending_count && pending[pending_first].due <= now) {
      if (pending[pending_first].event) Handle(pending[pending_first].event);
      free(pending[pending_first].event);
      pending_first = (pending_first + 1) % kMaxPending;
      --pending_count;
    }
    long long next = pending_count ? pending[pending_first].due : -1;
    for (int i = 0; i < kMaxClients; ++i) {
      if (!clients[i].frame || !clients[i].place_at) continue;
      if (clients[i].place_at <= now)
        Place(&clients[i]);
      else if (next < 0 || clients[i].place_at < next)
        next = clients[i].place_at;
    }
    xcb_flush(c);
    const long long wait = next < 0 ? -1 : next - Now();
    if (next >= 0 && wait <= 0) continue;
    poll(&fd, 1, (int)wait);
  }
}
