/*
 * Answers a small set of Win32 calls on Linux: drives are opened through a DriveMap, SCSI requests
 * go to the opened ScsiTarget, events are eventfds and libraries are loaded with dlopen. A caller
 * opens a drive with CreateFile, sends requests through DeviceIoControl with the handle it got,
 * and ends with CloseHandle. Device and event handles share one number space but lie in separate
 * ranges, so one CloseHandle serves both. The handle tables are guarded by the host's mutex, while
 * the last error is kept per thread. Free functions with the Win32 names reach the current host
 * through TheHost(), which a ScopedHost can replace for a while.
 */
#include "platform/devices/WinHost.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/StderrLines.h"
#include "platform/devices/DriveMap.h"
#include "platform/devices/ScsiTarget.h"
#include "platform/devices/SgTarget.h"

namespace {

// Splits the handle values: 1 up to this value less one are event descriptors used as they are,
// and devices count up from here. EventDescriptor and CreateEvent both rely on this border.
constexpr std::uintptr_t kFirstDeviceHandle = 0x40000000u;  // above any descriptor the kernel hands out
constexpr ULONG kDefaultTimeoutSeconds = 120;
constexpr const char* kAspiLibraryFile = "wnaspi32.so";

// Kept per thread, so a failure on one thread does not overwrite the code another thread is about
// to read with GetLastError.
thread_local DWORD t_last_error = ERROR_SUCCESS;
thread_local std::string t_last_error_text;

// Sets code and text together. A call that gives no text clears the old one, so GetLastErrorText
// never pairs a new code with a stale message.
void Fail(DWORD error, std::string text = {}) {
  t_last_error = error;
  t_last_error_text = std::move(text);
}

void Succeed() { Fail(ERROR_SUCCESS); }

// Translates the errno that DriveMap::Open reports into the code CreateFile leaves behind. Values
// without a case of their own become ERROR_IO_DEVICE.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return ERROR_FILE_NOT_FOUND;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case ENOMEDIUM:
      return ERROR_NOT_READY;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;
    default:
      return ERROR_IO_DEVICE;
  }
}

// The casts to unsigned char matter: toupper is undefined for negative values, which a plain char
// above 127 can be. The sizes are compared first because std::equal reads as many characters of b
// as a has.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// "X:", "X:\" or "X:/" -> 'X'; anything else -> 0.
char RootLetter(const char* root) {
  // The tests run from left to right and stop at the first mismatch, so a short string such as "X"
  // is never read beyond its terminating zero.
  if (root == nullptr || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return 0;
  if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0')) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
}

// Gives -1 for null, for negative values such as INVALID_HANDLE_VALUE and for device handles.
// Callers pass the -1 on: IsEventFd refuses it, and it is never a key in events_.
int EventDescriptor(HANDLE handle) {
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  if (value <= 0 || value >= static_cast<std::intptr_t>(kFirstDeviceHandle)) return -1;
  return static_cast<int>(value);
}

// Whether `fd` is an eventfd of this process. A stray number must never make
// us write into some unrelated file.
bool IsEventFd(int fd) {
  if (fd < 0) return false;
  char link[64];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // readlink does not terminate what it writes, so one byte of the buffer is held back for the
  // zero added below.
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  link[n] = '\0';
  return std::strcmp(link, "anon_inode:[eventfd]") == 0;
}

// Polls with a zero timeout and reads nothing, so the event stays signalled. This is what a
// manual-reset event needs.
bool EventSignalled(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Guards g_current, which TheHost() and ScopedHost share. It is null until one of them sets it.
std::mutex g_current_mutex;
WinHost* g_current = nullptr;

}  // namespace

// An open drive, held by shared_ptr. A request in progress keeps its own reference, so closing the
// handle on another thread does not destroy the target under it.
struct WinHost::Device {
  char letter = 0;
  std::unique_ptr<ScsiTarget> target;
};

WinHost::WinHost(std::unique_ptr<DriveMap> map, std::string library_dir)
    : map_(std::move(map)), library_dir_(std::move(library_dir)) {}

// Closes the events that were never passed to CloseHandle. Open devices need no step here, as
// their owners in devices_ release them.
WinHost::~WinHost() {
  for (const auto& [fd, manual] : events_) ::close(fd);
}

// A malformed path and a letter that is not listed give the same answer, DRIVE_NO_ROOT_DIR, and
// neither counts as an error: the last error is cleared in both cases.
UINT WinHost::GetDriveType(const char* root_path) {
  const char letter = RootLetter(root_path);
  Succeed();
  if (letter == 0 || map_->FindListed(letter) == nullptr) return DRIVE_NO_ROOT_DIR;
  return DRIVE_CDROM;
}

// Of the access bits only GENERIC_WRITE is looked at. The unnamed parameters, such as share mode
// and flags, have no effect.
HANDLE WinHost::CreateFile(const char* file_name, DWORD desired_access, DWORD, void*,
                           DWORD creation_disposition, DWORD, HANDLE) {
  const std::string name = file_name ? file_name : "";
  // Only drive devices exist here: "\\.\X:".
  if (name.size() != 6 || name.compare(0, 4, "\\\\.\\") != 0 || name[5] != ':' ||
      !std::isalpha(static_cast<unsigned char>(name[4]))) {
    Fail(ERROR_FILE_NOT_FOUND, name + ": not a drive device");
    return INVALID_HANDLE_VALUE;
  }
  if (creation_disposition != OPEN_EXISTING) {
    Fail(ERROR_INVALID_PARAMETER, name + ": a device can only be opened as an existing file");
    return INVALID_HANDLE_VALUE;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4])));
  // A drive the drive scan cannot reach is not opened: a virtual recorder
  // would make its files and hold its lock for nothing.
  if (map_->Find(letter) && !map_->FindListed(letter)) {
    Fail(ERROR_FILE_NOT_FOUND, name + ": the drive is left out of the drive lists");
    return INVALID_HANDLE_VALUE;
  }
  int error = 0;
  std::string message;
  // The drive is opened before the mutex is taken, so a slow open does not hold up calls on other
  // handles.
  auto target = map_->Open(letter, (desired_access & GENERIC_WRITE) != 0, &error, &message);
  if (!target) {
    Fail(ErrorFromErrno(error), message);
    return INVALID_HANDLE_VALUE;
  }
  auto device = std::make_shared<Device>();
  device->letter = letter;
  device->target = std::move(target);
  std::lock_guard lock(mutex_);
  // The counter moves on with each open and is not set back on close, so a handle kept after
  // CloseHandle does not match a drive opened later.
  const std::uintptr_t handle = kFirstDeviceHandle + next_device_++;
  devices_.emplace(handle, std::move(device));
  Succeed();
  return reinterpret_cast<HANDLE>(handle);
}

// Returns a shared reference instead of a bare pointer, so the device outlives the lock even if
// its handle is closed meanwhile. Null means an unknown handle.
std::shared_ptr<WinHost::Device> WinHost::FindDevice(HANDLE handle) const {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == devices_.end() ? nullptr : it->second;
}

BOOL WinHost::CloseHandle(HANDLE handle) {
  {
    std::lock_guard lock(mutex_);
    // Devices are tried first, then events. The ranges do not overlap, so at most one of the
    // tables can hold the value.
    if (devices_.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0) {
      Succeed();
      return TRUE;
    }
    const int fd = EventDescriptor(handle);
    // Only a descriptor in this host's table is closed. Any other number, even that of an open
    // file, ends as ERROR_INVALID_HANDLE, and so does a second close.
    if (events_.erase(fd) > 0) {
      ::close(fd);
      Succeed();
      return TRUE;
    }
  }
  Fail(ERROR_INVALID_HANDLE);
  return FALSE;
}

// A refused loan is reported as ERROR_FILE_NOT_FOUND with the map's message, while a refused
// return in TakeBackDrive is ERROR_SHARING_VIOLATION.
BOOL WinHost::LendDrive(char letter, const char* holder) {
  std::string message;
  if (!map_->Lend(letter, holder ? holder : "another program", &message)) {
    Fail(ERROR_FILE_NOT_FOUND, message);
    return FALSE;
  }
  Succeed();
  return TRUE;
}

BOOL WinHost::TakeBackDrive(char letter) {
  std::string message;
  if (!map_->TakeBack(letter, &message)) {
    Fail(ERROR_SHARING_VIOLATION, message);
    return FALSE;
  }
  Succeed();
  return TRUE;
}

// Counts open drives only; events are not included.
std::size_t WinHost::OpenHandleCount() const {
  std::lock_guard lock(mutex_);
  return devices_.size();
}

BOOL WinHost::DeviceIoControl(HANDLE handle, DWORD code, void* in_buffer, DWORD in_buffer_size,
                              void* out_buffer, DWORD out_buffer_size, DWORD* bytes_returned,
                              void* overlapped) {
  // Cleared before any check, so a failed request reports zero bytes.
  if (bytes_returned) *bytes_returned = 0;
  const auto device = FindDevice(handle);
  if (!device) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped != nullptr) {
    Fail(ERROR_NOT_SUPPORTED, "overlapped device requests are not supported");
    return FALSE;
  }
  switch (code) {
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
      return PassThrough(*device, in_buffer, in_buffer_size, out_buffer, out_buffer_size, bytes_returned);
    case IOCTL_SCSI_GET_ADDRESS:
      return GetAddress(*device, out_buffer, out_buffer_size, bytes_returned);
    default:
      Fail(ERROR_INVALID_FUNCTION);
      return FALSE;
  }
}

// Runs one SCSI command. The header is copied in, checked, turned into a ScsiCommand, and copied
// back with the results. TRUE means the command reached the drive, not that the drive accepted it:
// a SCSI error is found in ScsiStatus and the sense area.
BOOL WinHost::PassThrough(Device& device, void* in_buffer, DWORD in_buffer_size, void* out_buffer,
                          DWORD out_buffer_size, DWORD* bytes_returned) {
  constexpr DWORD kHeader = sizeof(SCSI_PASS_THROUGH_DIRECT);
  if (in_buffer == nullptr || in_buffer_size < kHeader || out_buffer == nullptr ||
      out_buffer_size < kHeader) {
    Fail(ERROR_INVALID_PARAMETER, "pass-through request shorter than its header");
    return FALSE;
  }
  SCSI_PASS_THROUGH_DIRECT request;
  // Works on a copy, because the caller's buffer need not be aligned for the structure and may
  // also be the output buffer.
  std::memcpy(&request, in_buffer, kHeader);
  // The checks the host makes: a header of this build's size, a CDB that
  // fits, a sense area after the header and inside the output buffer.
  if (request.Length != kHeader) {
    Fail(ERROR_INVALID_PARAMETER,
         "pass-through Length " + std::to_string(request.Length) + " is not " + std::to_string(kHeader));
    return FALSE;
  }
  // This bound also protects the copy of the CDB below, which takes its length from the caller.
  if (request.CdbLength == 0 || request.CdbLength > 16) {
    Fail(ERROR_INVALID_PARAMETER, "pass-through CDB length " + std::to_string(request.CdbLength));
    return FALSE;
  }
  // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a length of 32 would wrap
  // to 16 and pass the test.
  if (request.SenseInfoLength > 0 &&
      (request.SenseInfoOffset < kHeader ||
       std::uint64_t{request.SenseInfoOffset} + request.SenseInfoLength > out_buffer_size)) {
    Fail(ERROR_INVALID_PARAMETER, "pass-through sense area at offset " +
                                      std::to_string(request.SenseInfoOffset) +
                                      " overlaps the header or leaves the buffer");
    return FALSE;
  }
  ScsiCommand command;
  std::memcpy(command.cdb.data(), request.Cdb, request.CdbLength);
  command.cdb_length = request.CdbLength;
  switch (request.DataIn) {
    case SCSI_IOCTL_DATA_IN:
      command.direction = ScsiDirection::In;
      break;
    case SCSI_IOCTL_DATA_OUT:
      command.direction = ScsiDirection::Out;
      break;
    case SCSI_IOCTL_DATA_UNSPECIFIED:
      // Linux has no "let the device decide": only a command without data.
      if (request.DataTransferLength != 0) {
        Fail(ERROR_INVALID_PARAMETER, "pass-through data of unspecified direction");
        return FALSE;
      }
      command.direction = ScsiDirection::None;
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER, "pass-through direction " + std::to_string(request.DataIn));
      return FALSE;
  }
  if (request.DataTransferLength > 0 && request.DataBuffer == nullptr) {
    Fail(ERROR_INVALID_PARAMETER, "pass-through data buffer missing");
    return FALSE;
  }
  command.data = static_cast<std::uint8_t*>(request.DataBuffer);
  command.data_length = request.DataTransferLength;
  // The request counts in seconds and the target in milliseconds: 30 becomes 30000, and 0 takes
  // the default and becomes 120000.
  command.timeout_ms = (request.TimeOutValue ? request.TimeOutValue : kDefaultTimeoutSeconds) * 1000u;

  const ScsiResult result = device.target->Execute(command);
  // The command did not complete at the transport level, so there is no status to hand back. The
  // output buffer is left untouched.
  if (!result.delivered) {
    // The drive map's own texts already name the drive.
    const std::string drive = std::string(1, device.letter) + ": ";
    Fail(result.timed_out ? ERROR_SEM_TIMEOUT : ERROR_IO_DEVICE,
         result.host_error.rfind(drive, 0) == 0 ? result.host_error : drive + result.host_error);
    return FALSE;
  }

  auto* out = static_cast<std::uint8_t*>(out_buffer);
  // Takes the smaller of the caller's room and what the drive sent: with room for 14 bytes and 18
  // bytes of sense, 14 are copied.
  const std::uint8_t sense_bytes = std::min(request.SenseInfoLength, result.sense_length);
  request.ScsiStatus = result.status;
  // The field now carries the count really moved, and never more than the caller asked for.
  request.DataTransferLength = std::min(result.transferred, request.DataTransferLength);
  if (request.SenseInfoLength > 0) {
    // The whole area is zeroed first, so no old bytes follow a short sense. This must come before
    // SenseInfoLength is overwritten with the copied count.
    std::memset(out + request.SenseInfoOffset, 0, request.SenseInfoLength);
    std::memcpy(out + request.SenseInfoOffset, result.sense.data(), sense_bytes);
  }
  request.SenseInfoLength = sense_bytes;
  std::memcpy(out, &request, kHeader);
  // The count covers the output buffer up to the end of the sense: offset 100 with 18 bytes gives
  // 118. Without sense it is the header alone. The command's data travels through DataBuffer and
  // is not counted.
  if (bytes_returned) {
    *bytes_returned = sense_bytes ? request.SenseInfoOffset + sense_bytes : kHeader;
  }
  Succeed();
  return TRUE;
}

BOOL WinHost::GetAddress(Device& device, void* out_buffer, DWORD out_buffer_size, DWORD* bytes_returned) {
  if (out_buffer == nullptr || out_buffer_size < sizeof(SCSI_ADDRESS)) {
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The open target is passed along with the letter, so the map can use either to find the
  // address.
  const auto address = map_->AddressOf(device.letter, device.target.get());
  if (!address) {
    Fail(ERROR_NOT_SUPPORTED, std::string(1, device.letter) + ": the drive's address is unknown");
    return FALSE;
  }
  SCSI_ADDRESS answer{};
  answer.Length = sizeof(SCSI_ADDRESS);
  answer.PortNumber = address->host;
  answer.PathId = address->channel;
  answer.TargetId = address->target;
  answer.Lun = address->lun;
  std::memcpy(out_buffer, &answer, sizeof answer);
  if (bytes_returned) *bytes_returned = sizeof answer;
  Succeed();
  return TRUE;
}

// The mode is only stored and the former one returned. The last error is left as it was.
UINT WinHost::SetErrorMode(UINT mode) {
  std::lock_guard lock(mutex_);
  return std::exchange(error_mode_, mode);
}

// Maps the two accepted spellings of the ASPI library, in upper or lower case, to a file in
// library_dir_. Other names come back unchanged, and null becomes an empty string.
std::string WinHost::LibraryPath(const char* file_name) const {
  const std::string name = file_name ? file_name : "";
  if (EqualsNoCase(name, "WNASPI32.DLL") || EqualsNoCase(name, ".\\WNASPI32.DLL")) {
    return (std::filesystem::path(library_dir_) / kAspiLibraryFile).string();
  }
  return name;
}

HMODULE WinHost::LoadLibrary(const char* file_name) {
  const std::string path = LibraryPath(file_name);
  if (path.empty()) {
    Fail(ERROR_MOD_NOT_FOUND, "no library name");
    return nullptr;
  }
  // A bare name would send dlopen through the system's search path; only
  // files we can name load.
  if (path.find('/') == std::string::npos) {
    Fail(ERROR_MOD_NOT_FOUND, path + ": no such library");
    return nullptr;
  }
  // RTLD_NOW makes a library with unresolved functions fail here and not at a later call.
  // RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    Fail(ERROR_MOD_NOT_FOUND, why ? why : path);
    return nullptr;
  }
  Succeed();
  return module;
}

HANDLE WinHost::CreateEvent(void*, BOOL manual_reset, BOOL initial_state, const char*) {
  // The counter is the event's state: zero is reset, anything above is signalled. EFD_NONBLOCK is
  // essential, since WaitForSingleObject and ResetEvent read the counter and would otherwise hang
  // on a reset event.
  int fd = ::eventfd(initial_state ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd == 0) {
    // 0 would read as a null handle.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    // If the duplication failed, this is -1 and the check below reports it.
    fd = moved;
  }
  if (fd < 0 || fd >= static_cast<int>(kFirstDeviceHandle)) {
    if (fd >= 0) ::close(fd);
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  // Remembers the reset kind, which the eventfd itself cannot tell. WaitForSingleObject looks it
  // up here.
  events_[fd] = manual_reset != FALSE;
  Succeed();
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

DWORD WinHost::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const int fd = EventDescriptor(handle);
  // Holds for an eventfd that is not in this host's table, for example one made by another host. A
  // wait then leaves it signalled.
  bool manual = true;
  {
    std::lock_guard lock(mutex_);
    const auto it = events_.find(fd);
    if (it != events_.end()) {
      manual = it->second;
    } else if (!IsEventFd(fd)) {
      Fail(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  // Polled in short sleeps on TheClock(), so tests with a fake clock never wait.
  const std::uint64_t start = TheClock().TickMs();
  for (;;) {
    // A manual-reset event is only looked at. An auto-reset event is read, which tests and resets
    // it in one step, so of two waiting threads only one gets through. The read empties the
    // counter: three SetEvent calls before a wait release one wait, not three.
    if (manual ? EventSignalled(fd) : [fd] {
          eventfd_t value;
          return ::eventfd_read(fd, &value) == 0;
        }()) {
      Succeed();
      return WAIT_OBJECT_0;
    }
    const std::uint64_t waited = TheClock().TickMs() - start;
    // The time is checked after the event, so a timeout of 0 still tests the event once before it
    // returns WAIT_TIMEOUT.
    if (milliseconds != INFINITE && waited >= milliseconds) {
      Succeed();
      return WAIT_TIMEOUT;
    }
    // Sleeps at most 2 ms, and less when less is left: a 5 ms wait with exact sleeps takes 2, 2
    // and 1.
    const std::uint64_t left = milliseconds == INFINITE ? 2 : milliseconds - waited;
    TheClock().SleepMs(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 2)));
  }
}

// Builds the program's host on first use, unless a ScopedHost has already set one. The mutex is
// held while it is built and is not recursive, so nothing run from the initializer may call
// TheHost().
WinHost& TheHost() {
  std::lock_guard lock(g_current_mutex);
  if (!g_current) {
    // The program's own host lives until the process ends.
    static WinHost host(
        [] {
          auto map = std::make_unique<DriveMap>(DefaultDriveMapOptions(), SystemSgKernel(),
                                                DefaultVirtualRecorderFactory());
          for (const std::string& problem : map->Problems()) SayOnStderr(problem);
          return map;
        }(),
        ExecutableDir());
    g_current = &host;
  }
  return *g_current;
}

// Keeps the host that was current so that the destructor can put it back. Nested scopes must end
// in reverse order, and the given host must outlive the scope, as only its address is stored.
ScopedHost::ScopedHost(WinHost& host) {
  std::lock_guard lock(g_current_mutex);
  previous_ = g_current;
  g_current = &host;
}

ScopedHost::~ScopedHost() {
  std::lock_guard lock(g_current_mutex);
  g_current = previous_;
}

UINT GetDriveType(const char* root_path) { return TheHost().GetDriveType(root_path); }

HANDLE CreateFile(const char* file_name, DWORD desired_access, DWORD share_mode, void* security,
                  DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file) {
  return TheHost().CreateFile(file_name, desired_access, share_mode, security, creation_disposition,
                              flags_and_attributes, template_file);
}

BOOL CloseHandle(HANDLE handle) { return TheHost().CloseHandle(handle); }

BOOL DeviceIoControl(HANDLE device, DWORD io_control_code, void* in_buffer, DWORD in_buffer_size,
                     void* out_buffer, DWORD out_buffer_size, DWORD* bytes_returned, void* overlapped) {
  return TheHost().DeviceIoControl(device, io_control_code, in_buffer, in_buffer_size, out_buffer,
                                   out_buffer_size, bytes_returned, overlapped);
}

UINT SetErrorMode(UINT mode) { return TheHost().SetErrorMode(mode); }

BOOL LendDrive(char letter, const char* holder) { return TheHost().LendDrive(letter, holder); }

BOOL TakeBackDrive(char letter) { return TheHost().TakeBackDrive(letter); }

HMODULE LoadLibrary(const char* file_name) { return TheHost().LoadLibrary(file_name); }

// Works on the module alone and asks no host, as does FreeLibrary, so a module stays usable when
// the current host changes.
FARPROC GetProcAddress(HMODULE module, const char* proc_name) {
  if (!module || !proc_name) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* proc = ::dlsym(module, proc_name);
  if (!proc) {
    Fail(ERROR_PROC_NOT_FOUND, std::string(proc_name) + ": no such entry point");
    return nullptr;
  }
  Succeed();
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || ::dlclose(module) != 0) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Succeed();
  return TRUE;
}

HANDLE CreateEvent(void* attributes, BOOL manual_reset, BOOL initial_state, const char* name) {
  return TheHost().CreateEvent(attributes, manual_reset, initial_state, name);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return TheHost().WaitForSingleObject(handle, milliseconds);
}

// Needs no host table: the descriptor itself is checked to be an eventfd. Setting an event that is
// already set just raises its counter, and it stays signalled.
BOOL SetEvent(HANDLE event) {
  const int fd = EventDescriptor(event);
  if (!IsEventFd(fd) || ::eventfd_write(fd, 1) != 0) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Succeed();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  const int fd = EventDescriptor(event);
  if (!IsEventFd(fd)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // One read takes the counter to zero however often the event was set.
  eventfd_t value;
  ::eventfd_read(fd, &value);  // EAGAIN when already reset
  Succeed();
  return TRUE;
}

DWORD GetLastError() { return t_last_error; }
// Goes through Fail, so it also drops the text of an earlier error.
void SetLastError(DWORD error) { Fail(error); }
std::string GetLastErrorText() { return t_last_error_text; }
