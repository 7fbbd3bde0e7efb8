// Windows and their messages with Win32's rules: classes, the life of a window, its fields, the
// tree of parents, owners and children, visibility, the queue and sending across threads.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "test_support.h"

namespace {

// What a test window's procedure saw.
struct Recorder {
    // In order of arrival, which lets a test compare the positions of two messages.
    std::vector<UINT> messages;
    std::vector<std::pair<WPARAM, LPARAM>> parameters;
    // Stays null until WM_CREATE has reached the procedure with this recorder attached.
    LPVOID createParameter = nullptr;
    bool failCreate = false;
    UINT watched = WM_NULL; // whose parameters are kept
    int paints = 0;
};

// Finds its recorder through the window's user data, which is filled at WM_NCCREATE. Messages that
// arrive earlier are not recorded, and a window made without a recorder gets only the WM_APP
// answer and default handling.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // lpCreateParams is the last argument of CreateWindowExW, here a Recorder pointer or null.
        // The recorder must outlive the window.
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (recorder != nullptr) {
        recorder->messages.push_back(message);
        if (message == recorder->watched)
            recorder->parameters.emplace_back(wParam, lParam);
        if (message == WM_CREATE) {
            // Takes the pointer that came through the user data, so a test can compare it with the
            // address it passed in.
            recorder->createParameter = recorder;
            // Answering WM_CREATE with -1 makes CreateWindowExW destroy the window and return
            // null.
            if (recorder->failCreate)
                return -1;
        }
        if (message == WM_PAINT) {
            ++recorder->paints;
            PAINTSTRUCT paint;
            // BeginPaint validates the invalid area. Without it WM_PAINT would be generated again
            // and again, and DrainMessages would not end.
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
    }
    // The sender learns on which thread the procedure ran.
    if (message == WM_APP)
        return static_cast<LRESULT>(GetCurrentThreadId());
    return DefWindowProcW(window, message, wParam, lParam);
}

const WCHAR* TestClass() {
    // The static initializer registers the class on the first call only, since a second
    // registration of the name would fail. The check below still runs at every call.
    static const ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = TEXT("GfRecordingWindow");
        // A class brush may be given as a system colour index plus one instead of a real brush
        // handle.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    return TEXT("GfRecordingWindow");
}

// A window of the recording class, destroyed with the object unless destroyed before.
class TestWindow {
public:
    // The id travels in the menu argument, which Win32 reads as the identifier of a child window
    // but as a menu handle for other windows, so it should stay 0 without WS_CHILD.
    explicit TestWindow(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                        const WCHAR* title = TEXT("test window"), Recorder* recorder = nullptr,
                        DWORD exStyle = 0, int id = 0)
        : m_window(CreateWindowExW(exStyle, TestClass(), title, style, 10, 10, 200, 120, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                   recorder)) {}
    // The window may already be gone, for instance because its parent or owner was destroyed
    // first.
    ~TestWindow() {
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    // Lets the object stand for its handle in Win32 calls. Where a template would deduce
    // TestWindow itself, the tests cast to HWND.
    operator HWND() const { return m_window; }

private:
    HWND m_window;
};

// Holds up to 255 characters and a terminator; longer titles would be cut.
std::basic_string<WCHAR> TextOf(HWND window) {
    WCHAR buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// Handles what is waiting for the calling thread, for its windows and for the thread itself, and
// returns when nothing is left. WM_PAINT is not removed by PM_REMOVE; it goes away because
// dispatching it validates the window.
void DrainMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(WindowClass, IsRegisteredOnceAndFoundInAnyCase) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = TEXT("GfOnceOnly");
    ATOM atom = RegisterClassW(&windowClass);
    ASSERT_NE(atom, 0);
    SetLastError(0);
    EXPECT_EQ(RegisterClassW(&windowClass), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    struct {
        // One class reached by its exact name, by another case and by its atom. In the checks
        // below, the name reported is the registered spelling, 10 characters long.
        const WCHAR* name;
    } cases[] = {{TEXT("GfOnceOnly")}, {TEXT("gfonceonly")}, {MAKEINTATOM(atom)}};
    for (const auto& c : cases) {
        HWND window = CreateWindowExW(0, c.name, TEXT("x"), WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        WCHAR name[64] = {};
        EXPECT_EQ(GetClassNameW(window, name, 64), 10);
        EXPECT_EQ(std::basic_string<WCHAR>(name), TEXT("GfOnceOnly"));
        // A class cannot be unregistered while a window of it exists, so the call after the loop
        // depends on this.
        DestroyWindow(window);
    }
    EXPECT_TRUE(UnregisterClassW(TEXT("GfOnceOnly"), nullptr));
}

TEST(Window, OfAnUnknownClassOrAChildWithoutParentIsRefused) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, TEXT("GfNoSuchClass"), TEXT("x"), WS_OVERLAPPED, 0, 0, 10, 10,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // Windows names the class missing; Wine says it does not exist.
    EXPECT_TRUE(GetLastError() == ERROR_CANNOT_FIND_WND_CLASS ||
                GetLastError() == ERROR_CLASS_DOES_NOT_EXIST)
        << GetLastError();
    SetLastError(0);
    // The class is valid here, so the refusal comes from WS_CHILD with a null parent.
    EXPECT_EQ(CreateWindowExW(0, TestClass(), TEXT("x"), WS_CHILD, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST(Window, LivesFromCreationToDestruction) {
    Recorder recorder;
    recorder.watched = WM_NULL;
    // Made without TestWindow because the test destroys the window itself and goes on to examine
    // the dead handle.
    HWND window = CreateWindowExW(0, TestClass(), TEXT("alive"), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                  100, nullptr, nullptr, nullptr, &recorder);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(recorder.createParameter, &recorder);
    EXPECT_EQ(TextOf(window), TEXT("alive"));
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(window, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    // WM_DESTROY must come before WM_NCDESTROY. Both iterators are checked against the end first,
    // as a missing message would otherwise distort the comparison.
    auto destroy = std::find(recorder.messages.begin(), recorder.messages.end(), WM_DESTROY);
    auto last = std::find(recorder.messages.begin(), recorder.messages.end(), WM_NCDESTROY);
    EXPECT_TRUE(destroy != recorder.messages.end() && last != recorder.messages.end() &&
                destroy < last);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), 0u);
}

TEST(Window, WhoseCreationFailsIsNoWindow) {
    Recorder recorder;
    recorder.failCreate = true;
    HWND window = CreateWindowExW(0, TestClass(), TEXT("refused"), WS_OVERLAPPEDWINDOW, 0, 0, 10,
                                  10, nullptr, nullptr, nullptr, &recorder);
    EXPECT_EQ(window, nullptr);
    // Proves that creation got as far as WM_CREATE, so the null handle stems from the procedure's
    // refusal.
    EXPECT_NE(std::find(recorder.messages.begin(), recorder.messages.end(), WM_CREATE),
              recorder.messages.end());
}

TEST(WindowText, IsCutToTheBuffer) {
    TestWindow window;
    ASSERT_TRUE(SetWindowTextW(window, TEXT("Untitled - Notepad")));
    // The length leaves out the terminator: 8 + 3 + 7 characters.
    EXPECT_EQ(GetWindowTextLengthW(window), 18);
    struct {
        // Room in characters with the terminator included. 19 just holds the 18 characters, 18
        // loses the last one, and 1 leaves room for the terminator alone.
        int size;
        int copied;
        std::basic_string<WCHAR> text;
    } cases[] = {
        {256, 18, TEXT("Untitled - Notepad")},
        {19, 18, TEXT("Untitled - Notepad")},
        {18, 17, TEXT("Untitled - Notepa")},
        {5, 4, TEXT("Unti")},
        {1, 0, TEXT("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[256];
        // Filled with a visible character, so the terminator that ends the comparison must have
        // come from the call.
        std::fill(std::begin(buffer), std::end(buffer), WCHAR('#'));
        EXPECT_EQ(GetWindowTextW(window, buffer, c.size), c.copied);
        EXPECT_EQ(std::basic_string<WCHAR>(buffer), c.text);
    }
    // A null text clears the title.
    ASSERT_TRUE(SetWindowTextW(window, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(window), 0);
}

TEST(WindowLong, KeepsStylesUserDataIdentifiersAndExtraBytes) {
    TestWindow parent;
    TestWindow child(WS_CHILD | WS_VISIBLE, parent, TEXT("child"), nullptr, 0, 42);
    ASSERT_NE(static_cast<HWND>(child), nullptr);
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 42);
    EXPECT_EQ(GetWindowLongPtrW(parent, GWLP_USERDATA), 0);
    // Setting returns the previous value, hence 0 and then 1234. While these numbers are stored,
    // no message may reach the window: RecordingProcedure would take them for a Recorder pointer.
    EXPECT_EQ(SetWindowLongPtrW(parent, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(SetWindowLongPtrW(parent, GWLP_USERDATA, 99), 1234);
    EXPECT_EQ(GetWindowLongPtrW(parent, GWLP_USERDATA), 99);
    // Back to null before the style change below and the window's destruction send messages to the
    // procedure.
    SetWindowLongPtrW(parent, GWLP_USERDATA, 0);

    // The old bits are read and kept, because SetWindowLongW replaces the whole style.
    LONG exStyle = GetWindowLongW(parent, GWL_EXSTYLE);
    EXPECT_FALSE(exStyle & WS_EX_LAYERED);
    SetWindowLongW(parent, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    EXPECT_TRUE(GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYERED);

    // The recording class has no extra bytes: any index past them is refused.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(parent, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST(WindowTree, LinksParentsOwnersAndChildren) {
    TestWindow parent;
    TestWindow first(WS_CHILD, parent);
    TestWindow second(WS_CHILD, parent);
    TestWindow popup(WS_POPUP, parent);
    TestWindow overlapped(WS_OVERLAPPED, first); // owned by first's top-level window
    struct {
        const char* what;
        // Filled in while the table is built, so these lookups happen before the parent is
        // destroyed below.
        HWND found;
        // GetParent reports an owner only for a popup, so the overlapped window has none there
        // although GW_OWNER finds one. Children are expected in the order of their creation.
        HWND expected;
    } cases[] = {
        {"parent of a child", GetParent(first), parent},
        {"parent of an owned popup", GetParent(popup), parent},
        {"parent of an owned overlapped window", GetParent(overlapped), nullptr},
        {"owner of a popup", GetWindow(popup, GW_OWNER), parent},
        {"owner of an overlapped window", GetWindow(overlapped, GW_OWNER), parent},
        {"owner of a child", GetWindow(first, GW_OWNER), nullptr},
        {"first child", GetWindow(parent, GW_CHILD), first},
        {"after the first child", GetWindow(first, GW_HWNDNEXT), second},
        {"after the last child", GetWindow(second, GW_HWNDNEXT), nullptr},
        {"before the last child", GetWindow(second, GW_HWNDPREV), first},
        {"child of a window without children", GetWindow(first, GW_CHILD), nullptr},
        {"parent of a top-level window", GetParent(parent), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.found, c.expected);
    }

    // Destroying a window destroys its children and the windows it owns.
    HWND windows[] = {first, second, popup, overlapped};
    // The TestWindow objects still hold the dead handles; their destructors notice this with
    // IsWindow.
    DestroyWindow(parent);
    for (HWND window : windows)
        EXPECT_FALSE(IsWindow(window));
}

struct Listing {
    std::vector<HWND> windows;
    // Zero means no limit.
    size_t stopAfter = 0;
};

// Returning FALSE ends the enumeration. With stopAfter 1 the first window makes the size 1, and 1
// < 1 is false, so exactly one is listed.
BOOL CALLBACK ListWindow(HWND window, LPARAM data) {
    auto* listing = reinterpret_cast<Listing*>(data);
    listing->windows.push_back(window);
    return listing->stopAfter == 0 || listing->windows.size() < listing->stopAfter;
}

TEST(EnumWindows, ListsTopLevelWindowsAndStopsWhenAsked) {
    TestWindow a;
    TestWindow b;
    TestWindow child(WS_CHILD, a);
    Listing all;
    EXPECT_TRUE(EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&all)));
    // Searches instead of comparing whole lists, because windows of other programs may be listed
    // as well.
    auto listed = [&](HWND window) {
        return std::find(all.windows.begin(), all.windows.end(), window) != all.windows.end();
    };
    EXPECT_TRUE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_FALSE(listed(child));

    Listing one;
    one.stopAfter = 1;
    // EnumWindows itself returns FALSE when the callback stops it.
    EXPECT_FALSE(EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&one)));
    EXPECT_EQ(one.windows.size(), 1u);
}

TEST(FindWindow, MatchesClassAndTitle) {
    TestWindow a(WS_OVERLAPPED, nullptr, TEXT("GfFindMe alpha"));
    TestWindow b(WS_OVERLAPPED, nullptr, TEXT("GfFindMe beta"));
    TestWindow child(WS_CHILD, a, TEXT("GfFindMe child"));
    struct {
        // Null matches any class, and the name is compared without regard to case.
        const WCHAR* className;
        const WCHAR* title;
        HWND expected;
    } cases[] = {
        {TestClass(), TEXT("GfFindMe alpha"), a},
        {nullptr, TEXT("GfFindMe beta"), b},
        {TEXT("gfrecordingwindow"), TEXT("GfFindMe beta"), b},
        {TEXT("GfNoSuchClass"), TEXT("GfFindMe alpha"), nullptr},
        {nullptr, TEXT("GfFindMe child"), nullptr}, // children are not searched
        {nullptr, TEXT("GfFindMe nobody"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.title));
        EXPECT_EQ(FindWindowW(c.className, c.title), c.expected);
    }
}

TEST(Visibility, NeedsTheWindowAndItsParentsShown) {
    TestWindow parent(WS_OVERLAPPEDWINDOW);
    // Has WS_VISIBLE from the start, but IsWindowVisible also asks for the parents to be shown, so
    // it follows the parent in both directions.
    TestWindow child(WS_CHILD | WS_VISIBLE, parent);
    EXPECT_FALSE(IsWindowVisible(parent));
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns whether the window was visible before, not whether the call succeeded.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOWNOACTIVATE)); // it was hidden
    EXPECT_TRUE(IsWindowVisible(parent));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_HIDE)); // it was shown
    EXPECT_FALSE(IsWindowVisible(child));
    DrainMessages();
}

TEST(Messages, PostedOnesArriveInOrderAndReachTheProcedure) {
    Recorder recorder;
    // One above WM_APP, which the procedure answers in its own way.
    recorder.watched = WM_APP + 1;
    TestWindow window(WS_OVERLAPPEDWINDOW, nullptr, TEXT("posted"), &recorder);
    // Clears what creating the window left in the queue before the test posts its own messages.
    DrainMessages();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(PostMessageW(window, WM_APP + 1, i, -i));
    MSG msg = {};
    // Looks at the first message without taking it, so the loop below still receives three.
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_APP + 1, WM_APP + 1, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(GetMessageW(&msg, window, WM_APP + 1, WM_APP + 1), TRUE);
        EXPECT_EQ(msg.hwnd, static_cast<HWND>(window));
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(i));
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    // Recorded by the procedure, which shows that dispatching delivered both parameters, the
    // negative one included.
    std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, -1}, {2, -2}, {3, -3}};
    EXPECT_EQ(recorder.parameters, expected);
}

TEST(Messages, QuitComesAfterThePostedMessages) {
    DrainMessages();
    // Posted to the thread rather than to a window, so the message comes back with a null hwnd.
    ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 2, 5, 6));
    // Asked for while a message is still waiting; WM_QUIT is held back until the posted ones are
    // taken.
    PostQuitMessage(7);
    MSG msg = {};
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));
    // GetMessageW returns FALSE for WM_QUIT, and the exit code arrives in wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // The quit request is used up, so later tests on this thread do not meet it.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(Messages, ThatPointToMemoryCannotBePosted) {
    TestWindow window;
    UINT messages[] = {WM_SETTEXT, WM_GETTEXT};
    for (UINT message : messages) {
        SCOPED_TRACE(message);
        SetLastError(0);
        // Refused for the message number alone, since both parameters are 0. A posted pointer
        // could be stale by the time it was read.
        EXPECT_FALSE(PostMessageW(window, message, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    }
}

TEST(Messages, SentToAnotherThreadRunThereAndCarryText) {
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> threadId{0};
    std::thread owner([&] {
        // Stored before the window handle, so a thread that sees the handle also sees the id.
        threadId = GetCurrentThreadId();
        HWND made = CreateWindowExW(0, TestClass(), TEXT("across threads"), WS_OVERLAPPEDWINDOW, 0,
                                    0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        window = made;
        MSG msg;
        // Messages sent from another thread run while this one is fetching messages, so without
        // the loop the SendMessageW calls below would wait forever.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
            // The procedure posts no WM_QUIT, so the loop ends when WM_CLOSE has had the window
            // destroyed by default handling.
            if (!IsWindow(made))
                break;
        }
    });
    // Waits up to 500 times 10 ms, about 5 seconds, for the other thread to make its window.
    for (int i = 0; i < 500 && window.load() == nullptr; ++i)
        Sleep(10);
    ASSERT_NE(window.load(), nullptr);
    HWND target = window;
    EXPECT_EQ(GetWindowThreadProcessId(target, nullptr), threadId.load());
    // The procedure answers WM_APP with the id of the thread it runs on, which must be the owner's
    // and not the sender's.
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(target, WM_APP, 0, 0)), threadId.load());
    EXPECT_TRUE(SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("renamed"))));
    WCHAR buffer[32] = {};
    // The text is written into this thread's buffer although the owner handles the message. The
    // result counts 7 characters, without the terminator.
    EXPECT_EQ(SendMessageW(target, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer)), 7);
    EXPECT_EQ(std::basic_string<WCHAR>(buffer), TEXT("renamed"));
    EXPECT_TRUE(PostMessageW(target, WM_CLOSE, 0, 0));
    // The owner leaves its loop only after the window is gone, so joining makes the next check
    // reliable.
    owner.join();
    EXPECT_FALSE(IsWindow(target));
}

TEST(Messages, ToADestroyedWindowFailClearly) {
    HWND window = CreateWindowExW(0, TestClass(), TEXT("gone"), WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    WCHAR buffer[16] = {};
    // Cleared before the call, so the code read afterwards cannot be left over from an earlier
    // failure.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetWindowTextW(window, buffer, 16), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);
}

TEST(LayeredWindow, AttributesNeedTheLayeredStyle) {
    TestWindow plain;
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));

    TestWindow layered(WS_OVERLAPPEDWINDOW, nullptr, TEXT("layered"), nullptr, WS_EX_LAYERED);
    BYTE alpha = 0;
    COLORREF key = 0;
    DWORD flags = 0;
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags)); // none set yet
    struct {
        COLORREF key;
        BYTE alpha;
        // Says which of the two attributes is in force. The loop compares only those, as the other
        // one has no defined value.
        DWORD flags;
    } cases[] = {
        {0, 0, LWA_ALPHA},
        {0, 128, LWA_ALPHA},
        {RGB(255, 0, 255), 255, LWA_COLORKEY},
        {RGB(1, 2, 3), 200, LWA_ALPHA | LWA_COLORKEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alpha));
        ASSERT_TRUE(SetLayeredWindowAttributes(layered, c.key, c.alpha, c.flags));
        ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
        EXPECT_EQ(flags, c.flags);
        if (c.flags & LWA_ALPHA) {
            EXPECT_EQ(alpha, c.alpha);
        }
        if (c.flags & LWA_COLORKEY) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(Painting, ComesOnceAfterInvalidationAndAtOnceWhenAsked) {
    Recorder recorder;
    TestWindow window(WS_OVERLAPPEDWINDOW, nullptr, TEXT("paint"), &recorder);
    // Showing the window causes painting of its own; it is drained and the counter reset, so that
    // the counts below start from 0.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    DrainMessages();
    recorder.paints = 0;
    InvalidateRect(window, nullptr, TRUE);
    MSG msg;
    // Filtered to WM_PAINT, so other waiting messages cannot be taken for it.
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(recorder.paints, 1);
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));

    InvalidateRect(window, nullptr, FALSE);
    // RDW_UPDATENOW has the procedure paint before the call returns, so the count reaches 2
    // without a message being fetched.
    EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW));
    EXPECT_EQ(recorder.paints, 2);
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
    DrainMessages();
}

TEST(Foreground, IsTheWindowShownLast) {
    TestWindow first(WS_OVERLAPPEDWINDOW, nullptr, TEXT("first shown"));
    TestWindow second(WS_OVERLAPPEDWINDOW, nullptr, TEXT("second shown"));
    // SW_SHOWNORMAL also activates the window, unlike the SW_SHOWNOACTIVATE used in other tests.
    ShowWindow(first, SW_SHOWNORMAL);
    DrainMessages();
    EXPECT_EQ(GetForegroundWindow(), static_cast<HWND>(first));
    ShowWindow(second, SW_SHOWNORMAL);
    DrainMessages();
    EXPECT_EQ(GetForegroundWindow(), static_cast<HWND>(second));
    EXPECT_TRUE(SetForegroundWindow(first));
    DrainMessages();
    EXPECT_EQ(GetForegroundWindow(), static_cast<HWND>(first));
}

TEST(Window, OfAThreadThatEndsIsDestroyedWithIt) {
    HWND window = nullptr;
    // The temporary thread is joined within the same statement, so the plain handle can be read
    // afterwards without an atomic.
    std::thread([&] {
        window = CreateWindowExW(0, TestClass(), TEXT("short-lived"), WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
    }).join();
    ASSERT_NE(window, nullptr);
    // Nobody called DestroyWindow; the system destroys a thread's windows when the thread ends.
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
