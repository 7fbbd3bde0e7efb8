// Windows on the X display (Linux only, on the tests' own Xvfb): the properties a window carries
// as xprop reads them, the opacities SetTransparentWindow sets, in order, as the X server
// receives them, and notepad.exe typed into, saved with Ctrl+S and closed with its question.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "host_support.h"
#include "station.h"
#include "test_support.h"

// Puts windows on a real X server and judges them from outside, by what xprop and xwininfo print
// and by the requests the server receives. The commands run through Output, and XWindowOf turns a
// window handle into the X id they take. Pump keeps the messages of the test's own windows moving,
// while Eventually waits for another process. The fade test listens with OpacityRecorder, which
// must have started before the fade and be stopped before its list is compared. The notepad test
// drives a separate process through Editor, with keys sent by xdotool to whichever window has the
// focus.
extern char** environ;

namespace {

// What a command printed, run under timeout(1).
std::string Output(std::vector<std::string> words) {
    // The limit goes in front of the command, so a tool that waits for something that does not
    // come, as xdotool may with --sync, ends after 10 seconds and the test goes on to fail.
    words.insert(words.begin(), {"timeout", "10"});
    std::string command;
    // Single quotes keep spaces and other special characters from the shell, so a word must not
    // hold a single quote itself.
    for (const std::string& word : words)
        command += "'" + word + "' ";
    std::string output;
    // Only standard output is read and the exit status is dropped. A command that could not start
    // and one that printed nothing both give an empty text, so callers must judge by the text
    // alone.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// Lowercase digits after 0x are also how xprop prints a window id, so the same text serves as an
// argument and as part of an expected value.
std::string Hex(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// Gives 0 for a window the station does not know. No X window has the id 0, so the tests can check
// for it.
unsigned long XWindowOf(HWND window) {
    std::optional<user::WindowInfo> info = user::Station::Get()->Find(window);
    return info ? info->xwindow : 0;
}

// The value xprop shows for one property of a window.
std::string Property(unsigned long xwindow, const char* name) {
    // The output takes one of three shapes: "_NET_WM_PID(CARDINAL) = 4711" gives "4711",
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x1400003" gives what follows the colon, and a
    // missing property gives a text with "not found" in it.
    std::string line = Output({"xprop", "-id", Hex(xwindow), name});
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    size_t equals = line.find(" = ");
    size_t colon = line.find(": ");
    // The equals sign is tried first because a value after it, such as a title, may itself contain
    // a colon and a space.
    if (equals != std::string::npos)
        return line.substr(equals + 3);
    return colon != std::string::npos ? line.substr(colon + 2) : line;
}

// Dispatches what is queued for this thread until the time is up. The difference is taken unsigned
// and then read as signed, so it stays right when the tick count wraps: with end at 5 and the
// clock at 0xFFFFFFFB, 10 milliseconds are left.
void Pump(int milliseconds) {
    DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG msg;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
}

// Tests the condition before the first sleep and last after about 5 seconds, so a condition that
// already holds costs no time. It dispatches no messages while it waits, and it may run the
// condition many times.
bool Eventually(const std::function<bool()>& condition) {
    for (int waited = 0; !condition(); waited += 50) {
        if (waited >= 5000)
            return false;
        Sleep(50);
    }
    return true;
}

// The static local registers the class on the first call only, as a second registration under the
// same name would fail. The check stands outside the initializer, so a failed registration shows
// in each test that asks for the class.
const WCHAR* TestClass() {
    static const ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        // A class brush may be a system colour index plus one; the one is added so that index 0
        // differs from no brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = u"GfOnDisplay";
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    return u"GfOnDisplay";
}

HWND MakeWindow(const WCHAR* title, DWORD style, HWND owner = nullptr) {
    return CreateWindowExW(0, TestClass(), title, style | WS_VISIBLE, 50, 50, 240, 160, owner,
                           nullptr, nullptr, nullptr);
}

TEST(OnTheDisplay, AWindowCarriesItsPidClassTitleOwnerAndOpacity) {
    HWND owner = MakeWindow(u"GfOwner", WS_OVERLAPPEDWINDOW);
    HWND owned = MakeWindow(u"Gf caf\u00e9 window", WS_POPUP | WS_CAPTION, owner);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owned, nullptr);
    // Gives the messages of creation time to be handled before other X clients look at the
    // windows.
    Pump(200);
    unsigned long xowner = XWindowOf(owner);
    unsigned long xowned = XWindowOf(owned);
    ASSERT_NE(xowner, 0u);
    ASSERT_NE(xowned, 0u);
    EXPECT_EQ(Property(xowned, "_NET_WM_PID"), std::to_string(getpid()));
    EXPECT_EQ(Property(xowned, "WM_CLASS"), "\"platform_display_tests\", \"GfOnDisplay\"");
    // The title went in as UTF-16 and must come out as UTF-8: U+00E9 becomes the two bytes c3 a9.
    EXPECT_EQ(Property(xowned, "_NET_WM_NAME"), "\"Gf caf\xc3\xa9 window\"");
    EXPECT_EQ(Property(xowned, "WM_TRANSIENT_FOR"), "window id # " + Hex(xowner));
    EXPECT_NE(Property(xowner, "WM_TRANSIENT_FOR").find("not found"), std::string::npos);

    // Layered attributes apply only to a window with WS_EX_LAYERED, so the style comes first. It
    // is read and written back to leave its other bits alone.
    SetWindowLongW(owned, GWL_EXSTYLE, GetWindowLongW(owned, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(owned, 0, 128, LWA_ALPHA));
    EXPECT_EQ(Property(xowned, "_NET_WM_WINDOW_OPACITY"), "2155905152"); // 128 * 0x01010101
    // Without the style the property must be gone, not merely set to full opacity.
    SetWindowLongW(owned, GWL_EXSTYLE, GetWindowLongW(owned, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    EXPECT_NE(Property(xowned, "_NET_WM_WINDOW_OPACITY").find("not found"), std::string::npos);

    // Hidden, the X window is unmapped; destroyed, it is gone.
    ShowWindow(owned, SW_HIDE);
    EXPECT_NE(Output({"xwininfo", "-id", Hex(xowned)}).find("IsUnMapped"), std::string::npos);
    // Destroying an owner takes its owned windows along, so the second window must go without a
    // call of its own, both as a handle and on the X server.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(Output({"xwininfo", "-id", Hex(xowned)}).find("Map State"), std::string::npos);
}

// Records the opacities set on one window, as the X server receives them from any client.
class OpacityRecorder {
public:
    // Recording needs two connections: XRecordEnableContext holds m_data until the recording ends,
    // and the order to end it has to arrive on another one, m_control. The constructor waits for
    // the server's start notice, up to 10 seconds, so that a fade begun afterwards is recorded
    // from its first request. It returns even if no notice came, which is why callers check
    // Started.
    explicit OpacityRecorder(unsigned long xwindow) : m_xwindow(xwindow) {
        m_control = XOpenDisplay(nullptr);
        m_data = XOpenDisplay(nullptr);
        m_atom = XInternAtom(m_control, "_NET_WM_WINDOW_OPACITY", False);
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = 18; // X_ChangeProperty
        range->core_requests.last = 18;
        // The platform sends its requests on a connection of its own, so all clients are recorded
        // and Intercept picks out the window.
        XRecordClientSpec clients = XRecordAllClients;
        m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
        XFree(range);
        // The context must exist on the server before the thread names it over the other
        // connection.
        XSync(m_control, False);
        m_thread = std::thread([this] {
            XRecordEnableContext(m_data, m_context, Intercept, reinterpret_cast<XPointer>(this));
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a start notice that arrives before the wait begins, and wakeups
        // without a cause.
        m_ready.wait_for(lock, std::chrono::seconds(10), [this] { return m_started; });
    }
    // Stop joins the thread first, since the thread uses both m_data and the context until it
    // ends.
    ~OpacityRecorder() {
        Stop();
        XRecordFreeContext(m_control, m_context);
        XCloseDisplay(m_data);
        XCloseDisplay(m_control);
    }
    OpacityRecorder(const OpacityRecorder&) = delete;
    OpacityRecorder& operator=(const OpacityRecorder&) = delete;

    bool Started() const { return m_started; }
    // Ends the recording, after which the server has handed over all it held back.
    std::vector<int> Stop() {
        // A second call, as the destructor makes after the test's own, finds the thread joined and
        // just returns the list again.
        if (m_thread.joinable()) {
            // Disabling the context makes the server end the data stream, XRecordEnableContext
            // then returns on the thread, and only so can the join finish.
            XRecordDisableContext(m_control, m_context);
            XSync(m_control, False);
            m_thread.join();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opacities;
    }

private:
    // Xlib calls this on the recording thread for each piece of data, with the recorder as its
    // first argument. The start notice wakes the constructor; a client request is taken apart by
    // its byte offsets in the X protocol.
    static void Intercept(XPointer self, XRecordInterceptData* data) {
        auto* recorder = reinterpret_cast<OpacityRecorder*>(self);
        std::lock_guard<std::mutex> lock(recorder->m_mutex);
        if (data->category == XRecordStartOfData) {
            recorder->m_started = true;
            // The length counts units of 4 bytes. The header takes 24 and one 32-bit value 4 more,
            // so anything under 28 has no opacity to read.
            recorder->m_ready.notify_all();
        } else if (data->category == XRecordFromClient && data->data_len * 4 >= 28) {
            // ChangeProperty: window at 4, property at 8, format at 16, units at 20, data at 24.
            const unsigned char* request = data->data;
            uint32_t window = 0, property = 0, units = 0, value = 0;
            std::memcpy(&window, request + 4, 4);
            std::memcpy(&property, request + 8, 4);
            std::memcpy(&units, request + 20, 4);
            std::memcpy(&value, request + 24, 4);
            // The division undoes the spreading of one byte over four: 2155905152 / 0x01010101
            // gives 128, and 0xFFFFFFFF gives 255.
            if (window == recorder->m_xwindow && property == recorder->m_atom &&
                request[16] == 32 && units == 1)
                recorder->m_opacities.push_back(static_cast<int>(value / 0x01010101u));
        }
        // The callback owns the data whatever its category, so this stays outside the branches.
        XRecordFreeData(data);
    }

    unsigned long m_xwindow;
    Display* m_control = nullptr;
    Display* m_data = nullptr;
    Atom m_atom = 0;
    XRecordContext m_context = 0;
    std::thread m_thread;
    // Guards the list and the start flag while the recording thread writes them.
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_started = false;
    std::vector<int> m_opacities;
};

// Includes the end when the steps meet it: Fade(0, 180, 30) gives 0, 30, 60, 90, 120, 150, 180.
// The step must be above 0, or the loop would not end.
std::vector<int> Fade(int from, int to, int step) {
    std::vector<int> values;
    for (int alpha = from; alpha <= to; alpha += step)
        values.push_back(alpha);
    return values;
}

// Each case records one fade on a fresh window and compares the whole sequence, so a missing,
// doubled or swapped value fails. A target of 0 expects 0 twice, the first one and one stage; a
// step of 0 expects a jump straight to the target.
TEST(OnTheDisplay, SetTransparentWindowSetsTheOpacitiesOfTheFadeInOrder) {
    struct {
        DWORD duration;
        BYTE target;
        BYTE step;
        std::vector<int> opacities; // after the first 0, which comes before the stages
    } cases[] = {
        {1700, 255, 15,
         [] {
             auto v = Fade(0, 240, 15);
             v.push_back(255);
             return v;
         }()},
        {0, 200, 30,
         [] {
             // The last step may pass the target: after 180 comes 210, although the target is 200.
             auto v = Fade(0, 180, 30);
             v.push_back(210);
             return v;
         }()},
        {0, 255, 30,
         [] {
             // Here the step after 240 would be 270, which no byte holds, so the fade ends at 255.
             auto v = Fade(0, 240, 30);
             v.push_back(255);
             return v;
         }()},
        {0, 0, 30, {0}},
        {0, 100, 0, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.target) << " by " << int(c.step));
        HWND window = MakeWindow(u"GfFade", WS_OVERLAPPEDWINDOW);
        ASSERT_NE(window, nullptr);
        Pump(100);
        unsigned long xwindow = XWindowOf(window);
        ASSERT_NE(xwindow, 0u);
        std::vector<int> recorded;
        {
            // The inner block closes the recorder and its connections before the property is read.
            OpacityRecorder recorder(xwindow);
            ASSERT_TRUE(recorder.Started());
            CGlobalFunc::SetTransparentWindow(window, c.duration, c.target, c.step);
            // A round trip on the platform's own connection, so that the server has taken all
            // the platform sent before the recording stops.
            SetForegroundWindow(window);
            recorded = recorder.Stop();
        }
        std::vector<int> expected = {0};
        expected.insert(expected.end(), c.opacities.begin(), c.opacities.end());
        EXPECT_EQ(recorded, expected);
        // The property left behind must match the last request: for 210 it is 210 * 0x01010101 =
        // 3537031890.
        EXPECT_EQ(Property(xwindow, "_NET_WM_WINDOW_OPACITY"),
                  std::to_string(static_cast<unsigned long>(expected.back()) * 0x01010101ul));
        DestroyWindow(window);
    }
}

// notepad.exe started on a file, and typed into with real keys.
class Editor {
public:
    // Starts the program and waits up to 10 seconds for its window, found by class and title. If
    // the start fails or no window shows up, m_window stays null, and the test must check Window
    // before it uses the editor.
    explicit Editor(const std::string& file) {
        std::string program = NOTEPAD;
        std::string argument = file;
        char* argv[] = {program.data(), argument.data(), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
        // The title is made from the bare file name: "/tmp/x/note.txt" gives "note.txt - Notepad".
        // Copying char by char into UTF-16 is right for ASCII names only.
        std::string name = file.substr(file.rfind('/') + 1);
        std::u16string title(name.begin(), name.end());
        title += u" - Notepad";
        for (int waited = 0; m_window == nullptr && waited < 10000; waited += 50) {
            m_window = FindWindowW(u"Notepad", title.c_str());
            // A window that exists but is not yet visible is dropped and looked up again, because
            // keys can only go to a window that is shown.
            if (m_window == nullptr || !IsWindowVisible(m_window))
                m_window = nullptr, Sleep(50);
        }
    }
    // Ended(0) first collects a process that has already exited; only one still running is killed
    // and then waited for. The check for a pid above 0 matters, as kill with 0 would signal the
    // test's own process group.
    ~Editor() {
        if (m_pid > 0 && !Ended(0)) {
            kill(m_pid, SIGKILL);
            Ended(5000);
        }
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    HWND Window() const { return m_window; }
    HWND Edit() const { return GetWindow(m_window, GW_CHILD); }
    // xdotool sends keys to the window with the focus, so the focus is set first, and --sync waits
    // until it has moved.
    void Keys(std::vector<std::string> words) {
        Output({"xdotool", "windowfocus", "--sync", Hex(XWindowOf(m_window))});
        words.insert(words.begin(), "xdotool");
        Output(words);
    }
    // Checks at least once, so 0 milliseconds is a plain question. The pid is cleared once
    // collected, since the system may then give it to another process.
    bool Ended(int milliseconds) {
        for (int waited = 0;; waited += 10) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return true;
            }
            if (waited >= milliseconds)
                return false;
            usleep(10000);
        }
    }

private:
    pid_t m_pid = 0;
    HWND m_window = nullptr;
};

// Finds a visible window owned by the given one, which is how a question box appears. The callback
// captures nothing, so the search travels through its LPARAM, and returning FALSE at the first
// match stops the enumeration.
HWND OwnedWindowOf(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search = {owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window))
                search->found = window;
            return search->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(OnTheDisplay, NotepadTypesSavesWithCtrlSAndAsksBeforeLosingTyping) {
    HostTempFolder folder("notepad");
    std::string file = folder / "note.txt";
    WriteHostFile(file, "first line\n");
    Editor editor(file);
    ASSERT_NE(editor.Window(), nullptr);
    EXPECT_EQ(SendMessageW(editor.Edit(), WM_GETTEXTLENGTH, 0, 0), 12); // "first line\r\n"

    // The caret goes to the empty line after the first line break, so the typed text makes a
    // second line.
    editor.Keys({"key", "ctrl+End"});
    editor.Keys({"type", "--delay", "10", "typed"});
    editor.Keys({"key", "Return", "ctrl+s"});
    EXPECT_TRUE(Eventually([&] { return ReadHostFile(file) == "first line\r\ntyped\r\n"; }))
        << ReadHostFile(file);
    EXPECT_EQ(SendMessageW(editor.Edit(), EM_GETMODIFY, 0, 0), FALSE);

    // Unsaved typing: closing asks first; Escape keeps the editor, Return saves and closes.
    editor.Keys({"type", "--delay", "10", "more"});
    // Keys arrive some time after xdotool returns. Closing before the editor has taken them would
    // find nothing unsaved and ask no question.
    ASSERT_TRUE(Eventually([&] { return SendMessageW(editor.Edit(), EM_GETMODIFY, 0, 0) != 0; }));
    // Posted, not sent: a sent message would return only after the question was answered, and this
    // test is what answers it.
    PostMessageW(editor.Window(), WM_CLOSE, 0, 0);
    HWND question = nullptr;
    ASSERT_TRUE(Eventually([&] { return (question = OwnedWindowOf(editor.Window())) != nullptr; }));
    // The focus goes to the question itself; Keys would give it to the main window.
    Output({"xdotool", "windowfocus", "--sync", Hex(XWindowOf(question))});
    Output({"xdotool", "key", "Escape"});
    EXPECT_TRUE(Eventually([&] { return !IsWindow(question); }));
    EXPECT_TRUE(IsWindow(editor.Window()));

    PostMessageW(editor.Window(), WM_CLOSE, 0, 0);
    // The first question is gone, so the search finds a new window and replaces the old handle.
    ASSERT_TRUE(Eventually([&] { return (question = OwnedWindowOf(editor.Window())) != nullptr; }));
    Output({"xdotool", "windowfocus", "--sync", Hex(XWindowOf(question))});
    Output({"xdotool", "key", "Return"});
    EXPECT_TRUE(editor.Ended(5000));
    EXPECT_NE(ReadHostFile(file).find("more"), std::string::npos);
}

} // namespace
