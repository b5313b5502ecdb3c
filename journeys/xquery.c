// journey-xquery: the journeys' looks at the X server's windows, answered
// over a pipe by one connection that lasts the whole journey.
//
// A journey looks for its windows several times a second, and a look that
// starts a process (xdotool, and the shell around it) costs tens of
// milliseconds of a busy machine's processor: four journeys side by side
// looking so took most of two cores from the programs they waited for.
// journey_begin starts this once, as a coprocess of the journey's shell,
// which then asks with a line and reads the answer without starting
// anything.
//
// A question is one line of fields separated by tabs:
//   TOKEN  name   REGEX   the viewable windows whose title (WM_NAME) matches
//   TOKEN  class  REGEX   the viewable windows whose class (WM_CLASS) matches
// REGEX is an extended regular expression, matched without regard to case;
// a window with no title or class is matched as an empty one. The answer
// is the windows' ids in decimal, one per line, in the order xdotool's
// `search --onlyvisible --name/--class` gives them (the root, then each
// window's children before their own children), then the line "end TOKEN".
// A question that cannot be read, or a REGEX that does not compile, is
// answered with no window and a line on stderr.
//
//   TOKEN  wmstate  WINDOW
// answers the state its window manager gives WINDOW (WM_STATE as xprop
// names it: Normal, Iconic, Withdrawn), or an empty line when it has none.
//
//   TOKEN  managed  MILLISECONDS
// maps a small window of the helper's own and answers "managed" once a
// window manager has taken it (given it a WM_STATE) within MILLISECONDS, or
// "unmanaged"; the window is destroyed either way.
//
//   TOKEN  move  X Y
//   TOKEN  press|release|click  BUTTON
// give the pointer's input as a hand gives it (the XTest extension), as
// xdotool's `mousemove --sync`, `mousedown`, `mouseup` and `click` do:
// "moved" (or "unmoved") and "done" once the server has handled it.
//
//   TOKEN  under
// answers, for a click that the program never took, what the server makes
// of the pointer: "at X,Y over WINDOW > WINDOW ... grab STATE", the windows
// under it from the root's child down (id and title), and whether another
// client holds the pointer ("free", "held" by an active grab, "frozen" by a
// grab that holds the pointer's events until its client lets them go, as a
// window manager's passive grab on a click does until it replays it);
//   TOKEN  over
// the same without the grab: "at X,Y over WINDOW > WINDOW ...", asked
// before each click on a window (journey_click).
//
//   TOKEN  size  FILE
// answers FILE's size in bytes (0 when it does not exist), and
//   TOKEN  count  TEXT  FILE
// how many of its lines hold TEXT, as `grep -cF` counts them: the journeys
// follow the program's log so at every input and look.
//
//   TOKEN  geometry  WINDOW
// answers "X Y WIDTH HEIGHT", where WINDOW (an id) lies on the screen and its
// size, as xdotool's `getwindowgeometry` gives them, or "gone".
//
//   TOKEN  picture  WINDOW  GEOMETRY  FILE
// saves the part GEOMETRY (WxH+X+Y, inside the window; "whole" for all of
// it) of WINDOW (an id, or "root") as the PNG picture FILE, as ImageMagick's
// `import -window WINDOW -crop GEOMETRY +repage` takes it (what the screen
// shows there, windows above it included; a part reaching past the window
// is cut at its edge). The answer is one line, "HASH COLOURS": a hash of
// the picture's size and pixels, and 1 when it holds one colour only, 2
// when more; or "gone" when the window does not exist (or GEOMETRY lies
// outside it), "unwritten" when FILE cannot be written, "unread" when the
// question lacks a field. A picture starts no
// process: ImageMagick's took a tenth of a second of processor (a screen's
// four tenths), and a journey looks until a window's painting settles.

#include <regex.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <zlib.h>

typedef enum { kByName, kByClass } MatchOn;

typedef struct {
  xcb_connection_t* connection;
  MatchOn on;
  regex_t pattern;
  xcb_window_t* found;
  size_t count, capacity;
} Search;

static void Add(Search* search, xcb_window_t window) {
  if (search->count == search->capacity) {
    search->capacity = search->capacity ? 2 * search->capacity : 64;
    search->found = realloc(search->found, search->capacity * sizeof *search->found);
    if (!search->found) exit(1);
  }
  search->found[search->count++] = window;
}

// Whether one of the NUL-separated strings of TEXT (LENGTH bytes) matches;
// no text at all is matched as an empty string.
static int AnyMatches(const Search* search, const char* text, int length) {
  if (length <= 0) return regexec(&search->pattern, "", 0, NULL, 0) == 0;
  char* copy = malloc((size_t)length + 1);
  if (!copy) exit(1);
  memcpy(copy, text, (size_t)length);
  copy[length] = '\0';
  int matched = 0;
  for (const char* part = copy; !matched && part < copy + length; part += strlen(part) + 1)
    matched = regexec(&search->pattern, part, 0, NULL, 0) == 0;
  free(copy);
  return matched;
}

// A Latin-1 title (type STRING) as UTF-8, as xdotool reads it.
static char* Latin1ToUtf8(const unsigned char* text, int length, int* out_length) {
  char* out = malloc(2 * (size_t)length + 1);
  if (!out) exit(1);
  int n = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < 0x80) {
      out[n++] = (char)text[i];
    } else {
      out[n++] = (char)(0xC0 | (text[i] >> 6));
      out[n++] = (char)(0x80 | (text[i] & 0x3F));
    }
  }
  *out_length = n;
  return out;
}

// Whether WINDOW is one the search names, from the replies to its
// attributes and to the property the search matches on.
static int Matches(const Search* search, xcb_get_window_attributes_cookie_t attributes_cookie,
                   xcb_get_property_cookie_t property_cookie) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(search->connection, attributes_cookie, NULL);
  xcb_get_property_reply_t* property = xcb_get_property_reply(search->connection, property_cookie, NULL);
  int matched = 0;
  if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
    const int length = property ? xcb_get_property_value_length(property) : 0;
    const char* value = property ? (const char*)xcb_get_property_value(property) : "";
    if (search->on == kByClass) {
      // WM_CLASS holds the instance's name, then the class.
      const char* name_end = length > 0 ? memchr(value, '\0', (size_t)length) : NULL;
      const int skip = name_end ? (int)(name_end - value) + 1 : length;
      matched = AnyMatches(search, value + skip, length - skip);
    } else if (length > 0 && property->type == XCB_ATOM_STRING) {
      int utf8_length;
      char* utf8 = Latin1ToUtf8((const unsigned char*)value, length, &utf8_length);
      matched = AnyMatches(search, utf8, utf8_length);
      free(utf8);
    } else {
      matched = AnyMatches(search, value, length);
    }
  }
  free(attributes);
  free(property);
  return matched;
}

static xcb_get_property_cookie_t AskProperty(const Search* search, xcb_window_t window) {
  const xcb_atom_t atom = search->on == kByClass ? XCB_ATOM_WM_CLASS : XCB_ATOM_WM_NAME;
  return xcb_get_property(search->connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16);
}

// The children of WINDOW that match, then each child's own, in the order
// the server lists them (bottom-most first).
static void SearchBelow(Search* search, xcb_window_t window) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(search->connection, xcb_query_tree(search->connection, window), NULL);
  if (!tree) return;  // gone meanwhile
  const int count = xcb_query_tree_children_length(tree);
  const xcb_window_t* children = xcb_query_tree_children(tree);
  xcb_get_window_attributes_cookie_t* attributes = malloc(((size_t)count + 1) * sizeof *attributes);
  xcb_get_property_cookie_t* properties = malloc(((size_t)count + 1) * sizeof *properties);
  if (!attributes || !properties) exit(1);
  for (int i = 0; i < count; ++i) {
    attributes[i] = xcb_get_window_attributes(search->connection, children[i]);
    properties[i] = AskProperty(search, children[i]);
  }
  for (int i = 0; i < count; ++i) {
    if (Matches(search, attributes[i], properties[i])) Add(search, children[i]);
  }
  free(attributes);
  free(properties);
  for (int i = 0; i < count; ++i) SearchBelow(search, children[i]);
  free(tree);
}

// --- Pictures ----------------------------------------------------------------

typedef struct {
  uint32_t width, height;
  uint8_t* rgb;  // width * height * 3 bytes, row by row
} Picture;

static void PutBig32(uint8_t* out, uint32_t value) {
  out[0] = (uint8_t)(value >> 24);
  out[1] = (uint8_t)(value >> 16);
  out[2] = (uint8_t)(value >> 8);
  out[3] = (uint8_t)value;
}

static int WriteChunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  PutBig32(head, length);
  memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, (const Bytef*)type, 4);
  if (length) crc = crc32(crc, data, length);
  uint8_t tail[4];
  PutBig32(tail, (uint32_t)crc);
  return fwrite(head, 1, 8, file) == 8 && (length == 0 || fwrite(data, 1, length, file) == length) &&
         fwrite(tail, 1, 4, file) == 4;
}

// PICTURE as an 8-bit RGB PNG, each row unfiltered, compressed for speed.
static int WritePng(const Picture* picture, const char* path) {
  const size_t row = 1 + (size_t)picture->width * 3;
  const size_t raw_size = row * picture->height;
  uint8_t* raw = malloc(raw_size);
  uLongf packed_size = compressBound(raw_size);
  uint8_t* packed = malloc(packed_size);
  if (!raw || !packed) exit(1);
  for (uint32_t y = 0; y < picture->height; ++y) {
    raw[y * row] = 0;
    memcpy(raw + y * row + 1, picture->rgb + (size_t)y * picture->width * 3, row - 1);
  }
  int written = compress2(packed, &packed_size, raw, raw_size, Z_BEST_SPEED) == Z_OK;
  FILE* file = written ? fopen(path, "wb") : NULL;
  if (file) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    PutBig32(header, picture->width);
    PutBig32(header + 4, picture->height);
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering (every row: none)
    header[12] = 0;  // not interlaced
    written = fwrite(kSignature, 1, 8, file) == 8 && WriteChunk(file, "IHDR", header, 13) &&
              WriteChunk(file, "IDAT", packed, (uint32_t)packed_size) && WriteChunk(file, "IEND", NULL, 0);
    written = fclose(file) == 0 && written;
  } else {
    written = 0;
  }
  free(raw);
  free(packed);
  return written;
}

// The lowest set bit of MASK, and how many bits it spans.
static void MaskShape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++*bits;
  }
}

static uint8_t Channel(uint32_t pixel, uint32_t mask) {
  int shift, bits;
  MaskShape(mask, &shift, &bits);
  if (!bits) return 0;
  const uint32_t value = (pixel & mask) >> shift;
  return (uint8_t)(bits >= 8 ? value >> (bits - 8) : value * 255u / ((1u << bits) - 1u));
}

static const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen) {
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
       xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
  }
  return NULL;
}

// Reads GEOMETRY (WxH+X+Y or "whole") into a rectangle of WINDOW, cut at the
// window's edge; 0 when it names no pixel of the window.
static int PictureRectangle(xcb_connection_t* connection, xcb_window_t window, const char* geometry,
                            int* x, int* y, int* width, int* height) {
  xcb_get_geometry_reply_t* size =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), NULL);
  if (!size) return 0;
  const int window_width = size->width, window_height = size->height;
  free(size);
  if (strcmp(geometry, "whole") == 0) {
    *x = *y = 0;
    *width = window_width;
    *height = window_height;
  } else if (sscanf(geometry, "%dx%d+%d+%d", width, height, x, y) != 4 || *x < 0 || *y < 0) {
    return 0;
  }
  if (*x + *width > window_width) *width = window_width - *x;
  if (*y + *height > window_height) *height = window_height - *y;
  return *width > 0 && *height > 0;
}

// The part GEOMETRY of WINDOW as the screen shows it; 0 when it cannot be
// taken (the window gone, say).
static int TakePicture(xcb_connection_t* connection, const xcb_screen_t* screen, xcb_window_t window,
                       const char* geometry, Picture* picture) {
  int x, y, width, height;
  if (!PictureRectangle(connection, window, geometry, &x, &y, &width, &height)) return 0;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, (int16_t)x, (int16_t)y,
                    (uint16_t)width, (uint16_t)height, UINT32_MAX),
      NULL);
  if (!image) return 0;
  const xcb_visualtype_t* visual = RootVisual(screen);
  const uint8_t* data = xcb_get_image_data(image);
  const size_t pixels = (size_t)width * (size_t)height;
  // The screens the journeys run (Xvfb, 24 bits deep) keep a pixel in four
  // bytes, lowest first.
  if (!visual || (size_t)xcb_get_image_data_length(image) < pixels * 4 ||
      xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    fprintf(stderr, "journey-xquery: a picture of depth %d cannot be read\n", image->depth);
    free(image);
    return 0;
  }
  picture->width = (uint32_t)width;
  picture->height = (uint32_t)height;
  picture->rgb = malloc(pixels * 3);
  if (!picture->rgb) exit(1);
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t pixel = (uint32_t)data[4 * i] | (uint32_t)data[4 * i + 1] << 8 |
                           (uint32_t)data[4 * i + 2] << 16 | (uint32_t)data[4 * i + 3] << 24;
    picture->rgb[3 * i] = Channel(pixel, visual->red_mask);
    picture->rgb[3 * i + 1] = Channel(pixel, visual->green_mask);
    picture->rgb[3 * i + 2] = Channel(pixel, visual->blue_mask);
  }
  free(image);
  return 1;
}

// FNV-1a over the picture's size and pixels.
static uint64_t PictureHash(const Picture* picture) {
  uint64_t hash = 14695981039346656037ull;
  const uint32_t size[2] = {picture->width, picture->height};
  const uint8_t* bytes[2] = {(const uint8_t*)size, picture->rgb};
  const size_t lengths[2] = {sizeof size, (size_t)picture->width * picture->height * 3};
  for (int part = 0; part < 2; ++part) {
    for (size_t i = 0; i < lengths[part]; ++i) {
      hash ^= bytes[part][i];
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

static int OneColour(const Picture* picture) {
  const size_t bytes = (size_t)picture->width * picture->height * 3;
  for (size_t i = 3; i < bytes; i += 3) {
    if (memcmp(picture->rgb + i, picture->rgb, 3) != 0) return 0;
  }
  return 1;
}

// Answers "picture WINDOW GEOMETRY FILE" (ARGUMENTS, tab-separated).
static void AnswerPicture(xcb_connection_t* connection, const xcb_screen_t* screen, char* arguments) {
  char* window_text = strtok(arguments, "\t");
  char* geometry = window_text ? strtok(NULL, "\t") : NULL;
  char* path = geometry ? strtok(NULL, "") : NULL;
  if (!path) {
    fprintf(stderr, "journey-xquery: a picture needs a window, a part and a file\n");
    printf("unread\n");
    return;
  }
  const xcb_window_t window =
      strcmp(window_text, "root") == 0 ? screen->root : (xcb_window_t)strtoul(window_text, NULL, 0);
  Picture picture = {0};
  if (!TakePicture(connection, screen, window, geometry, &picture)) {
    printf("gone\n");
  } else if (!WritePng(&picture, path)) {
    printf("unwritten\n");
  } else {
    printf("%016llx %d\n", (unsigned long long)PictureHash(&picture), OneColour(&picture) ? 1 : 2);
  }
  free(picture.rgb);
}

// --- Geometry ----------------------------------------------------------------

// Answers "geometry WINDOW": "X Y WIDTH HEIGHT", where the window lies on the
// screen and its size, as xdotool's `getwindowgeometry` gives them (a
// window framed by a manager: where its inside lies; one of the root's own
// children: where the server keeps it); "gone" when it does not exist.
static void AnswerGeometry(xcb_connection_t* connection, const xcb_screen_t* screen, const char* window_text) {
  const xcb_window_t window = (xcb_window_t)strtoul(window_text, NULL, 0);
  xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection, window);
  xcb_query_tree_cookie_t tree_cookie = xcb_query_tree(connection, window);
  xcb_translate_coordinates_cookie_t where_cookie =
      xcb_translate_coordinates(connection, window, screen->root, 0, 0);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometry_cookie, NULL);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, tree_cookie, NULL);
  xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(connection, where_cookie, NULL);
  if (geometry && tree && where) {
    const int on_root = tree->parent == screen->root;
    printf("%d %d %u %u\n", on_root ? geometry->x : where->dst_x, on_root ? geometry->y : where->dst_y,
           (unsigned)geometry->width, (unsigned)geometry->height);
  } else {
    printf("gone\n");
  }
  free(geometry);
  free(tree);
  free(where);
}

// Waits until the server has handled every request sent so far.
static void Sync(xcb_connection_t* connection) {
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
}

// The state WINDOW's window manager gives it (its WM_STATE, as xprop names
// it: Normal, Iconic or Withdrawn), or "" while no manager holds it.
static const char* WmState(xcb_connection_t* connection, xcb_window_t window) {
  static xcb_atom_t wm_state = XCB_ATOM_NONE;
  if (wm_state == XCB_ATOM_NONE) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 8, "WM_STATE"), NULL);
    if (atom) wm_state = atom->atom;
    free(atom);
  }
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), NULL);
  const char* name = "";
  if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4) {
    switch (*(const uint32_t*)xcb_get_property_value(property)) {
      case 0: name = "Withdrawn"; break;
      case 1: name = "Normal"; break;
      case 3: name = "Iconic"; break;
      default: name = "Unknown"; break;
    }
  }
  free(property);
  return name;
}

// Answers "wmstate WINDOW": the state its window manager gives it, or an
// empty line while no manager holds it.
static void AnswerWmState(xcb_connection_t* connection, const char* window_text) {
  printf("%s\n", WmState(connection, (xcb_window_t)strtoul(window_text, NULL, 0)));
}

// Answers "managed MILLISECONDS": whether a window manager takes a window
// mapped now. openbox names itself on the root (_NET_SUPPORTING_WM_CHECK) a
// moment before it handles the windows that ask to be mapped, and a window
// that asks in that moment is never mapped (seen: 8 and 11 windows of 48
// mapped at once after the name). A manager that has taken this window
// takes the ones mapped after it. The window is destroyed either way.
static void AnswerManaged(xcb_connection_t* connection, const xcb_screen_t* screen, const char* arguments) {
  const long limit_ms = strtol(arguments, NULL, 10);
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 16, 16, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, NULL);
  static const char title[] = "journey-xquery: a window for the manager to take";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof title - 1, title);
  xcb_map_window(connection, window);
  const char* answer = "unmanaged";
  for (long waited = 0;; waited += 10) {
    if (strcmp(WmState(connection, window), "Normal") == 0) {
      answer = "managed";
      break;
    }
    if (waited >= limit_ms) break;
    const struct timespec moment = {0, 10 * 1000 * 1000};
    nanosleep(&moment, NULL);
  }
  xcb_destroy_window(connection, window);
  Sync(connection);
  printf("%s\n", answer);
}

// --- The pointer -------------------------------------------------------------

static int PointerAt(xcb_connection_t* connection, const xcb_screen_t* screen, int x, int y) {
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), NULL);
  const int there = pointer && pointer->root_x == x && pointer->root_y == y;
  free(pointer);
  return there;
}

// Answers "move X Y": the pointer moved there as a hand moves it (the XTest
// extension, as xdotool's `mousemove --sync`), once the server has it
// there: "moved", or "unmoved" when it is not there within ten seconds.
// "press N" and "release N" press and release button N, "click N" both,
// twelve milliseconds apart (xdotool's `click`): "done" once the server
// has handled them.
static void AnswerPointer(xcb_connection_t* connection, const xcb_screen_t* screen, const char* kind,
                          const char* arguments) {
  if (strcmp(kind, "move") == 0) {
    int x, y;
    if (sscanf(arguments, "%d %d", &x, &y) != 2) {
      printf("unread\n");
      return;
    }
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t)x,
                        (int16_t)y, 0);
    xcb_flush(connection);
    for (int look = 0; look < 2000; ++look) {
      if (PointerAt(connection, screen, x, y)) {
        printf("moved\n");
        return;
      }
      const struct timespec moment = {0, 5 * 1000 * 1000};
      nanosleep(&moment, NULL);
    }
    printf("unmoved\n");
    return;
  }
  const int button = atoi(arguments);
  if (button < 1 || button > 9) {
    printf("unread\n");
    return;
  }
  const int press = strcmp(kind, "release") != 0, release = strcmp(kind, "press") != 0;
  if (press) xcb_test_fake_input(connection, XCB_BUTTON_PRESS, (uint8_t)button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  if (press && release) {
    Sync(connection);
    const struct timespec between = {0, 12 * 1000 * 1000};
    nanosleep(&between, NULL);
  }
  if (release)
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, (uint8_t)button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync(connection);
  printf("done\n");
}

// Answers "under" (see the top): the pointer's place, the windows under it
// and who holds it (the grab that asks is let go at once), or "over" the
// same without who holds it: a grab, however short, tells the windows under
// the pointer that it left and came back.
static void AnswerUnder(xcb_connection_t* connection, const xcb_screen_t* screen, int ask_grab) {
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), NULL);
  if (!pointer) {
    printf("unread\n");
    return;
  }
  printf("at %d,%d over", pointer->root_x, pointer->root_y);
  xcb_window_t child = pointer->child;
  free(pointer);
  if (child == XCB_NONE) printf(" the root alone");
  for (int depth = 0; child != XCB_NONE && depth < 16; ++depth) {
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, child, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), NULL);
    printf("%s 0x%x '%.*s'", depth ? " >" : "", (unsigned)child, name ? xcb_get_property_value_length(name) : 0,
           name ? (const char*)xcb_get_property_value(name) : "");
    free(name);
    xcb_query_pointer_reply_t* below =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, child), NULL);
    child = below ? below->child : XCB_NONE;
    free(below);
  }
  if (!ask_grab) {
    printf("\n");
    return;
  }
  xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
      connection,
      xcb_grab_pointer(connection, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                       XCB_CURRENT_TIME),
      NULL);
  const int status = grab ? grab->status : -1;
  free(grab);
  if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  Sync(connection);
  printf(" grab %s\n", status == XCB_GRAB_STATUS_SUCCESS          ? "free"
                       : status == XCB_GRAB_STATUS_ALREADY_GRABBED ? "held"
                       : status == XCB_GRAB_STATUS_FROZEN          ? "frozen"
                                                                   : "unknown");
}

// --- Files -------------------------------------------------------------------

// Answers "size FILE": its size in bytes, 0 when it does not exist.
static void AnswerSize(const char* path) {
  struct stat status;
  printf("%lld\n", stat(path, &status) == 0 ? (long long)status.st_size : 0LL);
}

// Answers "count TEXT FILE" (ARGUMENTS, tab-separated): how many of FILE's
// lines hold TEXT, as `grep -cF` counts them; 0 when FILE does not exist.
static void AnswerCount(char* arguments) {
  char* text = strtok(arguments, "\t");
  char* path = text ? strtok(NULL, "") : NULL;
  long count = 0;
  FILE* file = path ? fopen(path, "r") : NULL;
  if (file) {
    char* line = NULL;
    size_t size = 0;
    while (getline(&line, &size, file) > 0) count += strstr(line, text) != NULL;
    free(line);
    fclose(file);
  }
  printf("%ld\n", count);
}

// --- Questions ---------------------------------------------------------------

static void Answer(xcb_connection_t* connection, const xcb_screen_t* screen, char* question) {
  const xcb_window_t root = screen->root;
  char* token = strtok(question, "\t");
  char* kind = token ? strtok(NULL, "\t") : NULL;
  char* regex = kind ? strtok(NULL, "") : NULL;
  if (!regex) regex = "";
  if (kind && strcmp(kind, "name") != 0 && strcmp(kind, "class") != 0) {
    if (strcmp(kind, "picture") == 0) {
      AnswerPicture(connection, screen, regex);
    } else if (strcmp(kind, "geometry") == 0) {
      AnswerGeometry(connection, screen, regex);
    } else if (strcmp(kind, "wmstate") == 0) {
      AnswerWmState(connection, regex);
    } else if (strcmp(kind, "managed") == 0) {
      AnswerManaged(connection, screen, regex);
    } else if (strcmp(kind, "move") == 0 || strcmp(kind, "press") == 0 || strcmp(kind, "release") == 0 ||
               strcmp(kind, "click") == 0) {
      AnswerPointer(connection, screen, kind, regex);
    } else if (strcmp(kind, "under") == 0 || strcmp(kind, "over") == 0) {
      AnswerUnder(connection, screen, strcmp(kind, "under") == 0);
    } else if (strcmp(kind, "size") == 0) {
      AnswerSize(regex);
    } else if (strcmp(kind, "count") == 0) {
      AnswerCount(regex);
    } else {
      fprintf(stderr, "journey-xquery: a question it cannot read: %s\n", kind);
    }
    printf("end %s\n", token);
    fflush(stdout);
    return;
  }
  Search search = {.connection = connection};
  int valid = token && kind && (strcmp(kind, "name") == 0 || strcmp(kind, "class") == 0);
  if (valid) {
    search.on = strcmp(kind, "class") == 0 ? kByClass : kByName;
    if (regcomp(&search.pattern, regex, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
      fprintf(stderr, "journey-xquery: the regular expression \"%s\" does not compile\n", regex);
      valid = 0;
    }
  } else {
    fprintf(stderr, "journey-xquery: a question it cannot read: %s\n", question);
  }
  if (valid) {
    if (Matches(&search, xcb_get_window_attributes(connection, root), AskProperty(&search, root)))
      Add(&search, root);
    SearchBelow(&search, root);
    regfree(&search.pattern);
  }
  for (size_t i = 0; i < search.count; ++i) printf("%u\n", (unsigned)search.found[i]);
  printf("end %s\n", token ? token : "");
  fflush(stdout);
  free(search.found);
}

int main(void) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "journey-xquery: cannot connect to the X server\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  char* line = NULL;
  size_t size = 0;
  ssize_t length;
  while ((length = getline(&line, &size, stdin)) > 0) {
    if (line[length - 1] == '\n') line[length - 1] = '\0';
    Answer(connection, screen, line);
    if (xcb_connection_has_error(connection)) return 1;  // the server has ended
  }
  free(line);
  xcb_disconnect(connection);
  return 0;
}
