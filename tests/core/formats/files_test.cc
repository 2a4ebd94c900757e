#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <stdexcept>

#include "core/errors.h"
#include "core/files.h"

namespace zelto {
namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("core_b_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(Files, WriteAtomicReplacesAndLeavesNoTemporaryFile) {
  fs::path p = dir_ / "record.json";
  write_atomic(p, "first");
  write_atomic(p, std::string("second\0with nul", 15));
  EXPECT_EQ(read_file(p), std::string("second\0with nul", 15));
  EXPECT_EQ(names(), std::vector<std::string>{"record.json"});
  write_atomic(p, "");
  EXPECT_EQ(read_file(p), "");
}

TEST_F(Files, WriteAtomicHonoursTheModeWhateverTheUmask) {
  mode_t old = ::umask(077);
  const mode_t modes[] = {0600, 0640, 0644, 0666};
  for (mode_t m : modes) {
    fs::path p = dir_ / ("f" + std::to_string(m));
    write_atomic(p, "x", m);
    EXPECT_EQ(mode_of(p), m);
  }
  ::umask(old);
}

TEST_F(Files, FailuresNameThePathAndCleanUp) {
  fs::path missing = dir_ / "no_such_folder" / "x.json";
  try {
    write_atomic(missing, "data");
    FAIL();
  } catch (const FileError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find(missing.string()), std::string::npos) << what;
    EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
  }
  fs::create_directories(dir_ / "a_folder");
  EXPECT_THROW(write_atomic(dir_ / "a_folder", "data"), FileError);  // rename over a folder
  EXPECT_EQ(names(), std::vector<std::string>{"a_folder"});          // temp removed

  try {
    read_file(dir_ / "absent");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("absent\": No such file or directory"), std::string::npos);
  }
  std::string out = "old";
  EXPECT_FALSE(try_read_file(dir_ / "absent", out));
  EXPECT_EQ(out, "");
  EXPECT_THROW(try_read_file(dir_ / "a_folder", out), FileError);  // a folder is not missing
  EXPECT_THROW(sync_path(dir_ / "absent"), FileError);
  sync_path(dir_);
}

// Anything but a regular file in a file's place is refused at once: a FIFO
// would keep its reader waiting for a writer that never comes.
TEST_F(Files, ReadersRefuseWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  for (const char* name : {"fifo", "folder"}) {
    const fs::path p = dir_ / name;
    std::string out;
    try {
      try_read_file(p, out);
      FAIL() << name;
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "\"" + p.string() +
                    "\" is not a regular file (it is a folder, a FIFO, a socket or a device), so "
                    "Zelto does not read it; remove it or put the file itself in its place.");
    }
    EXPECT_THROW(read_file(p), FileError) << name;
  }
  write_atomic(dir_ / "plain", "text");
  EXPECT_EQ(read_file(dir_ / "plain"), "text") << "a regular file reads as before";
}

// A file of /proc whose process has ended reads as missing, not as a
// failure: a reader going through /proc meets processes ending all the time.
// An ended, not yet reaped child refuses its environment (ESRCH) and, once
// reaped, its files are gone.
TEST_F(Files, AProcessFileOfAnEndedProcessReadsAsMissing) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  const fs::path proc = "/proc/" + std::to_string(child);
  // Ended once its state reads "Z"; the child is not reaped until below.
  std::string stat;
  while (try_read_file(proc / "stat", stat) && stat.find(") Z ") == std::string::npos)
    ::sched_yield();
  std::string out = "left over";
  EXPECT_FALSE(try_read_file(proc / "environ", out)) << "an ended process's environment";
  EXPECT_EQ(out, "");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(try_read_file(proc / "cmdline", out)) << "a reaped process's command line";
  EXPECT_THROW(read_file(proc / "cmdline"), FileError) << "read_file still says it is missing";
}

// A streamed write replaces the file once whole; a fill that fails, a folder
// that is missing or a name taken by a folder leaves the old file and no
// temporary one.
TEST_F(Files, WriteAtomicStreamReplacesOnlyWhenWhole) {
  fs::path p = dir_ / "counts.tsv";
  write_atomic_stream(p, [](std::ostream& out) { out << "first\n"; });
  EXPECT_THROW(write_atomic_stream(p,
                                   [](std::ostream& out) {
                                     out << "half";
                                     throw std::runtime_error("the rows ran out");
                                   }),
               std::runtime_error);
  EXPECT_EQ(read_file(p), "first\n");
  EXPECT_EQ(names(), std::vector<std::string>{"counts.tsv"});
  EXPECT_THROW(write_atomic_stream(dir_ / "no_such_folder" / "x.tsv", [](std::ostream&) {}),
               FileError);
  fs::create_directories(dir_ / "a_folder");
  EXPECT_THROW(write_atomic_stream(dir_ / "a_folder", [](std::ostream& out) { out << "x"; }),
               FileError);
  EXPECT_EQ(names(), (std::vector<std::string>{"a_folder", "counts.tsv"}));
  write_atomic_stream(p, [](std::ostream& out) {
    for (int i = 0; i < 100000; ++i) out << i << '\n';
  });
  EXPECT_EQ(read_file(p).substr(0, 4), "0\n1\n");
}

TEST_F(Files, TempNamesAreBesideThePathAndUnique) {
  fs::path a = temp_name(dir_ / "x.json");
  fs::path b = temp_name(dir_ / "x.json");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), dir_);
  std::string prefix = (dir_ / "x.json").string() + "." + std::to_string(::getpid()) + ".";
  EXPECT_EQ(a.string().rfind(prefix, 0), 0u) << a;
  EXPECT_EQ(a.extension(), ".tmp");
}

TEST_F(Files, TryLockSeesAHeldLock) {
  fs::path lock_path = dir_ / "lock";
  {
    FileLock held(lock_path);
    EXPECT_TRUE(held.owns());
    EXPECT_EQ(mode_of(lock_path) & 0600, 0600);
    EXPECT_FALSE(FileLock::try_lock(lock_path).owns());
    EXPECT_FALSE(FileLock::try_lock(lock_path, false).owns());
    FileLock moved = std::move(held);
    EXPECT_TRUE(moved.owns());
    EXPECT_FALSE(held.owns());
  }
  FileLock shared_a(lock_path, false);
  FileLock shared_b = FileLock::try_lock(lock_path, false);
  EXPECT_TRUE(shared_b.owns());
  EXPECT_FALSE(FileLock::try_lock(lock_path).owns());
  EXPECT_THROW(FileLock(dir_ / "missing" / "lock"), FileError);
}

// Two processes each add 1 to a counter file 200 times under the lock;
// a lost update would leave less than 400.
TEST_F(Files, LockedReadModifyWriteLosesNothingAcrossProcesses) {
  fs::path counter = dir_ / "counter";
  fs::path lock_path = dir_ / "counter.lock";
  write_atomic(counter, "0");
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      FileLock lock(lock_path);
      int n = std::stoi(read_file(counter));
      write_atomic(counter, std::to_string(n + 1));
    }
  };
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        work();
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(read_file(counter), "400");
  EXPECT_EQ(names(), (std::vector<std::string>{"counter", "counter.lock"}));
}

}  // namespace
}  // namespace zelto
