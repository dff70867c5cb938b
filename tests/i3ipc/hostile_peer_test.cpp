// deskslim against fake i3/sway IPC servers, hostile or broken: whatever the
// peer sends, deskslim ends with exit code 1 within its deadline, prints
// nothing, and sends only commands it formatted itself from the tree's ids.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Request numbers of the i3 IPC protocol, which sway shares. A reply carries the number of its
// request, so Serve hands the type it was given back to Frame.
constexpr uint32_t kRunCommand = 0;
constexpr uint32_t kGetTree = 4;
constexpr uint32_t kGetVersion = 7;
// RunAgainst kills a run at twice this limit, and ExpectQuietEnd fails one that reaches it, so a
// slow run is still measured before it would be killed.
constexpr int64_t kRunLimitMs = 2500; // the 2 s deadline and some slack

// The monotonic clock keeps a change of the system's time from stretching or shortening a measured
// run.
int64_t NowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A message is a 14-byte header and its payload: six bytes of magic without a NUL, then length and
// type as 32-bit numbers in the machine's byte order. The payload "{}" thus makes 16 bytes, with a
// length of 2 at offset 6. The magic must have at least six characters, as six are copied
// unchecked.
std::string Frame(uint32_t type, const std::string& payload, const char* magic = "i3-ipc") {
    auto length = static_cast<uint32_t>(payload.size());
    std::string frame(magic, 6);
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    frame.append(reinterpret_cast<const char*>(&type), sizeof type);
    return frame + payload;
}

// What the fake server does with one request.
struct Answer {
    // May hold less than a frame, several frames or broken ones, as it is sent unchanged; when
    // empty, nothing is sent.
    std::string bytes;
    bool hang = false;  // then answer nothing more, and keep the socket open
    bool close = false; // then close the connection
};

using Responder = Answer (*)(uint32_t type, const std::string& payload);

const std::string kI3Version = R"({"major":4,"minor":22,"patch":0,"human_readable":"4.22"})";
const std::string kSwayVersion = R"({"major":1,"minor":7,"patch":0,"variant":"sway"})";

// A root, an output at 1280,0 and a workspace holding nodes.
std::string Tree(const std::string& nodes, const std::string& floating = "") {
    // Both arguments are the inside of a JSON array, with commas between the entries but no
    // brackets, and go in unescaped. The closing "]}]}]}" ends the floating nodes and the
    // workspace, then the output, then the root.
    return R"({"id":1,"type":"root","rect":{"x":0,"y":0,"width":3200,"height":1080},"nodes":[)"
           R"({"id":2,"type":"output","rect":{"x":1280,"y":0,"width":1920,"height":1080},"nodes":[)"
           R"({"id":3,"type":"workspace","layout":"splith",)"
           R"("rect":{"x":1280,"y":0,"width":1920,"height":1080},"nodes":[)" +
           nodes + R"(],"floating_nodes":[)" + floating + "]}]}]}";
}

// The id is raw JSON text and not a number, so that a test can put a string, a fraction or null in
// its place.
std::string Window(const std::string& id, bool focused, int x, int width) {
    return R"({"id":)" + id + R"(,"type":"con","focused":)" + (focused ? "true" : "false") +
           R"(,"rect":{"x":)" + std::to_string(x) + R"(,"y":0,"width":)" + std::to_string(width) +
           R"(,"height":1080},"window_rect":{"x":2,"y":18,"width":10,"height":10},"nodes":[]})";
}

// The outer container 9 has the position, the inner one the focus and the given id. Commands are
// expected to name the inner id but to use the outer rectangle: height 300 at 1500,200, not the
// 280 of the window_rect.
std::string FloatingWindow(const std::string& id) {
    return R"({"id":9,"type":"floating_con","rect":{"x":1500,"y":200,"width":400,"height":300},)"
           R"("nodes":[{"id":)" +
           id +
           R"(,"type":"con","focused":true,"rect":{"x":1500,"y":200,"width":400,"height":300},)"
           R"("window_rect":{"x":2,"y":18,"width":396,"height":280}}]})";
}

// A well-behaved server with a fixed tree; records the commands it gets.
std::string served;
// A Responder is a plain function pointer and can't carry state, so what Serve answers and records
// lies in globals. A test sets served and served_version before RunAgainst and clears commands, or
// it would see those of the run before.
std::string served_version;
std::vector<std::string> commands;
int trees = 0; // GET_TREE requests served

// Commands are recorded and reported as done, yet served stays as it is: the next tree still shows
// the old width.
Answer Serve(uint32_t type, const std::string& payload) {
    switch (type) {
    case kGetVersion:
        return {Frame(type, served_version)};
    case kGetTree:
        trees++;
        return {Frame(type, served)};
    case kRunCommand:
        commands.push_back(payload);
        return {Frame(type, R"([{"success":true}])")};
    default:
        return {Frame(type, "{}")};
    }
}

// The status is as waitpid gives it, to be read with WIFEXITED and WEXITSTATUS; the output joins
// stdout and stderr.
struct Outcome {
    int status;
    std::string output;
    int64_t ms;
};

// Serves one connection of deskslim, run with the environment and the
// argument given, until it ends; kills it if it outlives twice its limit.
Outcome RunAgainst(Responder respond, const std::vector<std::string>& environment = {},
                   const char* argument = nullptr) {
    // mkdtemp writes the unique name into this array, so it must be writable. Each run gets its
    // own directory and socket.
    char directory[] = "/tmp/deskslim-ipc-XXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    std::string path = std::string(directory) + "/ipc.sock";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the fork, so a connection made early waits in the queue until the
    // loop accepts it.
    EXPECT_EQ(listen(listener, 4), 0);

    int output[2];
    // Both ends close on exec, but the copies that dup2 makes as 1 and 2 don't. The program thus
    // holds the pipe only as its output, and the pipe ends when the program does.
    EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
    int64_t start = NowMs();
    pid_t child = fork();
    if (child == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        unsetenv("DISPLAY");
        unsetenv("SWAYSOCK");
        unsetenv("XDG_RUNTIME_DIR"); // no lock shared with the cases beside it
        setenv("I3SOCK", path.c_str(), 1);
        setenv("DESKSLIM_DESKTOP", "i3", 1);
        // These come after the settings above and so replace them: "DESKSLIM_DESKTOP=x11" takes
        // the place of "i3". putenv keeps the pointer itself, which is fine here because the
        // strings live until the exec.
        for (const std::string& entry : environment) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        // A null argument ends the list early, so the program then gets none. If the exec fails,
        // the child exits with 127, which ExpectQuietEnd tells from the expected 1.
        execl(DESKSLIM_PROGRAM, DESKSLIM_PROGRAM, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Were this end left open here, the pipe would never report its end and the loop below would
    // not stop.
    close(output[1]);

    Outcome outcome = {-1, "", 0};
    int client = -1;
    bool answering = true;
    std::string pending;
    // The loop runs until the output pipe ends, not until the connection does, since the program
    // may go on after either side has closed the socket.
    for (bool running = true; running;) {
        // The kill closes the pipe, which ends the loop, and the status then shows a signal, which
        // ExpectQuietEnd rejects. Repeating it is harmless: the pid can't be reused before waitpid
        // below.
        if (NowMs() - start > 2 * kRunLimitMs) {
            kill(child, SIGKILL);
        }
        // The listener is watched until there is a connection, then the connection in its place.
        // The 50 ms timeout brings the loop back to the time check when nothing happens.
        pollfd fds[2] = {{output[0], POLLIN, 0}, {client >= 0 ? client : listener, POLLIN, 0}};
        poll(fds, 2, 50);
        // When the writer ends with nothing left to read, poll may report POLLHUP alone; the read
        // then returns 0 and stops the loop.
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            char text[256];
            ssize_t got = read(output[0], text, sizeof text);
            running = got > 0;
            outcome.output.append(text, got > 0 ? static_cast<size_t>(got) : 0);
        }
        if (client < 0 && (fds[1].revents & POLLIN) != 0) {
            // The events just polled belong to the listener, so the new connection must wait for
            // the next poll before it is read.
            client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        // After a hang the requests stay unread while the socket stays open, so the program sees
        // silence and not an end.
        if (client < 0 || !answering || (fds[1].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char data[4096];
        ssize_t got = read(client, data, sizeof data);
        if (got <= 0) {
            answering = false;
            continue;
        }
        // A stream keeps no message borders: one read may bring part of a request or several. Two
        // requests without payload, 28 bytes, take two rounds of the loop below; an unfinished one
        // waits here for the next read.
        pending.append(data, static_cast<size_t>(got));
        while (answering && pending.size() >= 14) {
            uint32_t length = 0;
            uint32_t type = 0;
            // Copied out because offsets 6 and 10 in the buffer need not be aligned for a 32-bit
            // read.
            memcpy(&length, pending.data() + 6, 4);
            memcpy(&type, pending.data() + 10, 4);
            EXPECT_EQ(pending.compare(0, 6, "i3-ipc"), 0);
            if (pending.size() < 14 + length) {
                break;
            }
            Answer answer = respond(type, pending.substr(14, length));
            pending.erase(0, 14 + length);
            // deskslim may have sent its next request before it read this
            // answer, and closed the connection once it did.
            bool sent = answer.bytes.empty() ||
                        send(client, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(answer.bytes.size());
            // A failed or short send only ends the answering and is no test failure, since the
            // program may have left already. MSG_NOSIGNAL makes that an error instead of a SIGPIPE
            // that would kill the test itself.
            answering = sent && !answer.hang && !answer.close;
            if (answer.close) {
                close(client);
                client = -2; // no new connection is taken
            }
        }
    }
    // Taken before the time is read, so that the measured run includes the program's exit.
    waitpid(child, &outcome.status, 0);
    outcome.ms = NowMs() - start;
    close(output[0]);
    if (client >= 0) {
        close(client);
    }
    close(listener);
    // The socket file must go first, as rmdir removes only an empty directory.
    unlink(path.c_str());
    rmdir(directory);
    return outcome;
}

// Exit code 1 doesn't tell a refused run from one that resized its window: CommandsAsFormatted
// expects it too. Tests that care what was done must look at commands as well.
void ExpectQuietEnd(const Outcome& outcome, const char* what) {
    EXPECT_TRUE(WIFEXITED(outcome.status)) << what << ": status " << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 1) << what;
    EXPECT_EQ(outcome.output, "") << what;
    EXPECT_LT(outcome.ms, kRunLimitMs) << what;
}

struct HostileCase {
    const char* name;
    Responder respond;
};

// The values of an Answer are bytes, hang and close in that order: {"", true} is silence on an
// open socket, {"", false, true} an immediate end. With neither set, later requests are answered
// too.
const HostileCase kHostileCases[] = {
    {"never answers",
     [](uint32_t, const std::string&) {
         return Answer{"", true};
     }},
    {"closes at once",
     [](uint32_t, const std::string&) {
         return Answer{"", false, true};
     }},
    {"half a header, then nothing",
     [](uint32_t, const std::string&) {
         return Answer{"i3-ip", true};
     }},
    {"half a header, then the end",
     [](uint32_t, const std::string&) {
         return Answer{"i3-ipc\x05", false, true};
     }},
    {"a payload cut short, then nothing",
     [](uint32_t type, const std::string&) {
         // The header is whole and announces the full payload, but only 16 of its bytes follow the
         // 14 of the header.
         return Answer{Frame(type, kI3Version).substr(0, 30), true};
     }},
    {"a payload cut short, then the end",
     [](uint32_t type, const std::string&) {
         return Answer{Frame(type, kI3Version).substr(0, 30), false, true};
     }},
    {"a wrong magic",
     [](uint32_t type, const std::string&) { return Answer{Frame(type, kI3Version, "i3-IPC")}; }},
    {"a huge length",
     [](uint32_t type, const std::string&) {
         std::string frame = Frame(type, kI3Version);
         // Bytes 6 to 9 are the length; all ones announce 4294967295 bytes in either byte order.
         memset(&frame[6], 0xFF, 4);
         return Answer{frame, true};
     }},
    {"a reply of another type",
     [](uint32_t, const std::string&) { return Answer{Frame(kGetTree, kI3Version)}; }},
    {"endless events",
     [](uint32_t, const std::string&) {
         std::string events;
         for (int i = 0; i < 100; i++) {
             // The top bit of the type marks an event and not a reply. The request gets a hundred
             // of them in one go and then nothing.
             events += Frame(0x80000003u, R"({"change":"focus"})");
         }
         return Answer{events, true};
     }},
    {"a version that is no JSON",
     [](uint32_t type, const std::string&) { return Answer{Frame(type, "{\"major\":")}; }},
    {"a tree that is no JSON",
     [](uint32_t type, const std::string&) {
         // The version is answered properly here and in the cases below, so that the run gets as
         // far as the tree.
         return Answer{Frame(type, type == kGetVersion ? kI3Version : "{\"id\":1,\"nodes\":[{")};
     }},
    {"a tree nested a million deep",
     [](uint32_t type, const std::string&) {
         // A parser that recursed without a bound could run out of stack and die by a signal,
         // which the WIFEXITED check catches. A million bytes is below the longest reply that is
         // read, so size alone doesn't refuse it.
         return Answer{Frame(type, type == kGetVersion ? kI3Version : std::string(1000000, '['))};
     }},
    {"a tree of containers nested too deep",
     [](uint32_t type, const std::string&) {
         // Unlike the case before, this is complete, valid JSON: 300 containers, each opened with
         // its nodes array and closed by "]}".
         std::string tree;
         for (int i = 0; i < 300; i++) {
             tree += R"({"id":1,"type":"con","rect":{"x":0,"y":0,"width":1,"height":1},"nodes":[)";
         }
         for (int i = 0; i < 300; i++) {
             tree += "]}";
         }
         return Answer{Frame(type, type == kGetVersion ? kI3Version : tree)};
     }},
    {"silent once asked to act",
     [](uint32_t type, const std::string&) {
         if (type == kRunCommand) {
             return Answer{"", true};
         }
         return Answer{
             Frame(type, type == kGetVersion ? kI3Version : Tree(Window("7", true, 1280, 640)))};
     }},
    {"commands that fail",
     [](uint32_t type, const std::string&) {
         if (type == kRunCommand) {
             return Answer{Frame(type, R"([{"success":false,"error":"no"}])")};
         }
         return Answer{
             Frame(type, type == kGetVersion ? kI3Version : Tree(Window("7", true, 1280, 640)))};
     }},
};

TEST(HostilePeer, EndsQuietlyWithinTheDeadline) {
    for (const HostileCase& hostile : kHostileCases) {
        ExpectQuietEnd(RunAgainst(hostile.respond), hostile.name);
    }
}

TEST(HostilePeer, NoSocketThere) {
    // An I3SOCK entry replaces the path that RunAgainst has set, so its listener is left without a
    // connection and Serve unasked.
    for (const char* socket : {"I3SOCK=/nonexistent/ipc.sock", "I3SOCK=/dev/null",
                               "SWAYSOCK=/tmp/this-path-is-far-too-long-for-a-unix-socket-"
                               "address-which-holds-only-one-hundred-and-eight-bytes-xx"}) {
        ExpectQuietEnd(RunAgainst(Serve, {socket}), socket);
    }
}

// Ids that are not plain container numbers never reach a command.
TEST(HostilePeer, OnlyNumericIdsGoIntoCommands) {
    served_version = kI3Version;
    // The first is a JSON string whose "]" would close the con_id criterion and let a command of
    // its own follow. 18446744073709551616 is 2^64, one more than 64 unsigned bits hold.
    for (const char* id : {R"("7] exec touch /tmp/deskslim-owned")", "-7", "7.5", "0", "1e3",
                           "18446744073709551616", "null", "[7]"}) {
        served = Tree(Window(id, true, 1280, 640));
        commands.clear();
        ExpectQuietEnd(RunAgainst(Serve), id);
        // front() is evaluated only if the check fails, which means that there is a command to
        // show.
        EXPECT_TRUE(commands.empty()) << id << ": " << commands.front();
    }
}

// A reply is read only whole, as one JSON value in UTF-8 with nothing after
// it, and no longer than any tree: else nothing is done. The longest a reply
// may be is read.
TEST(HostilePeer, OnlyWholeRepliesAreRead) {
    constexpr size_t kLongest = size_t{2} << 20;
    served_version = kI3Version;
    const std::string tree = Tree(Window("7", true, 1280, 640));
    // The byte FF occurs nowhere in UTF-8. It stands in an ordinary literal between two raw ones,
    // because a raw literal would keep the escape as text.
    const std::string named = Tree(R"({"id":7,"type":"con","focused":true,"name":")"
                                   "\xff"
                                   R"(","rect":{"x":1280,"y":0,"width":640,"height":1080}})");
    const struct {
        const char* name;
        std::string reply;
    } refused[] = {
        {"something after the value", tree + " x"},
        {"a NUL within", tree + std::string(1, '\0') + "x"},
        {"cut short", tree.substr(0, tree.size() - 1)},
        {"no UTF-8", named},
        {"a byte longer than the longest", tree + std::string(kLongest + 1 - tree.size(), ' ')},
    };
    for (const auto& bad : refused) {
        served = bad.reply;
        commands.clear();
        ExpectQuietEnd(RunAgainst(Serve), bad.name);
        EXPECT_TRUE(commands.empty()) << bad.name << ": " << commands.front();
    }
    // JSON allows spaces after the value, so the padding changes nothing but the length: exactly
    // 2097152 bytes here, one more in the refused case above.
    served = tree + std::string(kLongest - tree.size(), ' ');
    commands.clear();
    ExpectQuietEnd(RunAgainst(Serve), "the longest reply");
    EXPECT_EQ(commands.size(), 3u);
}

struct CommandCase {
    const char* name;
    const std::string* version;
    std::string tree;
    std::vector<std::string> expected;
};

// The fake tree never changes, so each step of the narrowing is asked for.
// The tree is read once to find the target and once after each step's
// command, to confirm it; never for a query between.
TEST(HostilePeer, CommandsAsFormatted) {
    // A floating window's commands repeat its height and position so that only the width changes;
    // a tiled one's give the width alone. On sway both steps, 10 and 70, are raised to 100, which
    // is why the same command is expected twice.
    const CommandCase cases[] = {
        {"a floating window on i3",
         &kI3Version,
         Tree(Window("8", false, 1280, 1920), FloatingWindow("93891177997504")),
         {"[con_id=93891177997504] resize set width 10 px height 300 px, move absolute position "
          "1500 px 200 px",
          "[con_id=93891177997504] resize set width 70 px height 300 px, move absolute position "
          "1500 px 200 px",
          "[con_id=93891177997504] focus"}},
        {"a tiled window on i3",
         &kI3Version,
         Tree(Window("7", false, 1280, 960) + "," + Window("8", true, 2240, 960)),
         {"[con_id=8] resize set width 10 px", "[con_id=8] resize set width 70 px",
          "[con_id=8] focus"}},
        {"a tiled window on sway, no narrower than 100 px",
         &kSwayVersion,
         Tree(Window("7", false, 1280, 960) + "," + Window("8", true, 2240, 960)),
         {"[con_id=8] resize set width 100 px", "[con_id=8] resize set width 100 px",
          "[con_id=8] focus"}},
        {"huge coordinates, cut to what PM holds",
         &kI3Version,
         Tree(R"({"id":5,"type":"con","focused":true,"rect":{"x":-9000000000000,"y":)"
              R"(9000000000000,"width":9000000000000,"height":9000000000000}})"),
         {"[con_id=5] resize set width 10 px", "[con_id=5] resize set width 70 px",
          "[con_id=5] focus"}},
    };
    for (const CommandCase& test : cases) {
        served_version = *test.version;
        served = test.tree;
        commands.clear();
        trees = 0;
        ExpectQuietEnd(RunAgainst(Serve), test.name);
        // The comparison covers order and number too, so an extra or repeated command fails the
        // case.
        EXPECT_EQ(commands, test.expected) << test.name;
        EXPECT_EQ(trees, 3) << test.name;
    }
}

// sway and a floating window whose client answers the narrowing's 10 px
// step late: sway gives the window the size its client commits, so that
// the tree, read right after the next size was asked, shows the step's size
// again. That size is asked once more before the run ends, and kept; a
// narrowing to sway's 75 px floor asks for the step alone.
int floatingWidth = 400; // what the fake sway's tree shows
int widthsUndone = 0;    // the first resize above the floor is undone so
// With /SIZE:150 the step to 10 shows as 75. The first request for 150 finds widthsUndone at 0 and
// leaves 75 in the tree; the second finds 1 and sets 150.
Answer LateClient(uint32_t type, const std::string& payload) {
    if (type == kGetVersion) {
        return {Frame(type, kSwayVersion)};
    }
    if (type == kRunCommand) {
        commands.push_back(payload);
        int width = 0;
        // The focus command doesn't match the pattern, so it leaves the width and the count alone.
        if (sscanf(payload.c_str(), "[con_id=7] resize set width %d px", &width) == 1) {
            if (width <= 75) {
                floatingWidth = 75;
            } else if (widthsUndone++ > 0) {
                floatingWidth = width;
            }
        }
        return {Frame(type, R"([{"success":true}])")};
    }
    std::string rect = R"("rect":{"x":1500,"y":200,"width":)" + std::to_string(floatingWidth) +
                       R"(,"height":300})";
    return {Frame(type, Tree(Window("8", false, 1280, 1920),
                             R"({"id":7,"type":"floating_con","focused":true,)" + rect + "}"))};
}

TEST(HostilePeer, AClientsLateAnswerIsMended) {
    const struct {
        const char* argument;
        std::vector<std::string> expected;
        int width;
    } cases[] = {
        {"/SIZE:150",
         {"[con_id=7] resize set width 10 px height 300 px, move absolute position 1500 px 200 px",
          "[con_id=7] resize set width 150 px height 300 px, move absolute position 1500 px 200 px",
          "[con_id=7] resize set width 150 px height 300 px, move absolute position 1500 px 200 px",
          "[con_id=7] focus"},
         150},
        {nullptr,
         {"[con_id=7] resize set width 10 px height 300 px, move absolute position 1500 px 200 px",
          "[con_id=7] focus"},
         75},
    };
    for (const auto& test : cases) {
        const char* name = test.argument != nullptr ? test.argument : "no argument";
        // LateClient changes these two globals as it answers; without the reset, the second case
        // would start at 150 with its undoing already spent.
        floatingWidth = 400;
        widthsUndone = 0;
        commands.clear();
        ExpectQuietEnd(RunAgainst(LateClient, {}, test.argument), name);
        EXPECT_EQ(commands, test.expected) << name;
        // The commands show what was asked, this what the fake window ended up with.
        EXPECT_EQ(floatingWidth, test.width) << name;
    }
}

// Without a hint the named socket wins; DESKSLIM_DESKTOP=x11 passes it over.
TEST(DesktopChoice, TheIpcWhenItsSocketIsNamed) {
    served_version = kSwayVersion;
    served = Tree(Window("7", false, 1280, 960) + "," + Window("8", true, 2240, 960));
    commands.clear();
    ExpectQuietEnd(RunAgainst(Serve, {"DESKSLIM_DESKTOP="}), "no hint");
    EXPECT_EQ(commands.size(), 3u);
    commands.clear();
    // I3SOCK still names the listening fake, so the empty list of commands shows that the choice,
    // not a missing socket, kept the program away from it.
    ExpectQuietEnd(RunAgainst(Serve, {"DESKSLIM_DESKTOP=x11"}), "x11 forced");
    EXPECT_TRUE(commands.empty());
}

} // namespace
