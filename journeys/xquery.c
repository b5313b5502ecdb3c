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

#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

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

static void Answer(xcb_connection_t* connection, xcb_window_t root, char* question) {
  char* token = strtok(question, "\t");
  char* kind = token ? strtok(NULL, "\t") : NULL;
  char* regex = kind ? strtok(NULL, "") : NULL;
  if (!regex) regex = "";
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
  const xcb_window_t root = screens.data->root;
  char* line = NULL;
  size_t size = 0;
  ssize_t length;
  while ((length = getline(&line, &size, stdin)) > 0) {
    if (line[length - 1] == '\n') line[length - 1] = '\0';
    Answer(connection, root, line);
    if (xcb_connection_has_error(connection)) return 1;  // the server has ended
  }
  free(line);
  xcb_disconnect(connection);
  return 0;
}
