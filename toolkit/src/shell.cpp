#include "toolkit/shell.hpp"

#include "native_dialogs.hpp"

#include "toolkit/detail/cursor_images.hpp"
#include "toolkit/detail/glfw_keys.hpp"
#include "toolkit/pictures.hpp"

#include <backends/imgui_impl_opengl3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F // OpenGL 1.2: beyond what Windows' own header declares
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace toolkit {
namespace {

std::string last_glfw_error;

void on_glfw_error(int, const char* description) {
    last_glfw_error = description ? description : "";
}

class GlTextures final : public TextureUploader {
public:
    ImTextureID upload(int width, int height, const unsigned char* rgba) override {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        if (!texture) return nullptr;
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
    }
    void release(ImTextureID id) override {
        const auto texture = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id));
        glDeleteTextures(1, &texture);
    }
};

// Closes the modal-dialog gap in our input: while a native dialog runs, the
// window misses key and button releases.
class ReleasingDialogs final : public Dialogs {
public:
    ReleasingDialogs(std::unique_ptr<Dialogs> inner, InputQueue& queue) : inner_(std::move(inner)), queue_(queue) {}
    std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder) override {
        auto answer = inner_->open_file(folder);
        queue_.release_all();
        return answer;
    }
    std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                   std::string_view suggested_name) override {
        auto answer = inner_->save_file(folder, suggested_name);
        queue_.release_all();
        return answer;
    }

private:
    std::unique_ptr<Dialogs> inner_;
    InputQueue& queue_;
};

// Everything the GLFW callbacks reach through the window's user pointer.
struct Window {
    GLFWwindow* handle = nullptr;
    Context* context = nullptr;
    bool woken = true;
    bool needs_present = true; // the window's contents were damaged or resized

    float content_scale() const {
        float x = 1.0f, y = 1.0f;
        glfwGetWindowContentScale(handle, &x, &y);
        return std::clamp(std::max(x, y), 0.5f, 4.0f);
    }
    // Logical units per window coordinate.
    float units_per_coord() const {
        int w = 0, h = 0, fw = 0, fh = 0;
        glfwGetWindowSize(handle, &w, &h);
        glfwGetFramebufferSize(handle, &fw, &fh);
        const float pixels_per_coord = w > 0 ? static_cast<float>(fw) / static_cast<float>(w) : 1.0f;
        return pixels_per_coord / content_scale();
    }
    InputQueue& queue() { return context->queue(); }
};

Window& of(GLFWwindow* handle) {
    return *static_cast<Window*>(glfwGetWindowUserPointer(handle));
}

void on_key(GLFWwindow* handle, int glfw_key, int, int action, int) {
    Window& w = of(handle);
    w.woken = true;
    const Key key = detail::key_from_glfw(glfw_key);
    if (key == Key::Unknown) return;
    if (action == GLFW_PRESS) w.queue().key(key, true);
    else if (action == GLFW_REPEAT) w.queue().key(key, true, true);
    else if (action == GLFW_RELEASE) w.queue().key(key, false);
}

void on_char(GLFWwindow* handle, unsigned int codepoint) {
    Window& w = of(handle);
    w.woken = true;
    w.queue().text(static_cast<char32_t>(codepoint));
}

void on_cursor_pos(GLFWwindow* handle, double x, double y) {
    Window& w = of(handle);
    w.woken = true;
    const float f = w.units_per_coord();
    w.queue().pointer_move(ImVec2(static_cast<float>(x) * f, static_cast<float>(y) * f));
}

void on_cursor_enter(GLFWwindow* handle, int entered) {
    Window& w = of(handle);
    w.woken = true;
    if (entered) {
        double x = 0, y = 0;
        glfwGetCursorPos(handle, &x, &y);
        on_cursor_pos(handle, x, y);
    } else {
        w.queue().pointer_left();
    }
}

void on_mouse_button(GLFWwindow* handle, int button, int action, int) {
    Window& w = of(handle);
    w.woken = true;
    if (button < 0 || button >= pointer_button_count) return;
    w.queue().pointer_button(static_cast<PointerButton>(button), action == GLFW_PRESS);
}

void on_scroll(GLFWwindow* handle, double x, double y) {
    Window& w = of(handle);
    w.woken = true;
    w.queue().scroll(ImVec2(static_cast<float>(x), static_cast<float>(y)));
}

void on_focus(GLFWwindow* handle, int focused) {
    Window& w = of(handle);
    w.woken = true;
    if (!focused) w.queue().release_all();
}

void on_close(GLFWwindow* handle) {
    Window& w = of(handle);
    w.woken = true;
    // The application decides in its next frame.
    glfwSetWindowShouldClose(handle, GLFW_FALSE);
    w.queue().close_request();
}

void on_refresh(GLFWwindow* handle) {
    Window& w = of(handle);
    w.woken = w.needs_present = true;
}
void on_size(GLFWwindow* handle, int, int) {
    Window& w = of(handle);
    w.woken = w.needs_present = true;
}
void on_scale(GLFWwindow* handle, float, float) {
    Window& w = of(handle);
    w.woken = w.needs_present = true;
}

const char* get_clipboard(void* handle) {
    return glfwGetClipboardString(static_cast<GLFWwindow*>(handle));
}
void set_clipboard(void* handle, const char* text) {
    glfwSetClipboardString(static_cast<GLFWwindow*>(handle), text);
}

class Cursors {
public:
    explicit Cursors(GLFWwindow* window) : window_(window) {
        standard_[static_cast<int>(Cursor::Arrow)] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
        standard_[static_cast<int>(Cursor::Hand)] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
        standard_[static_cast<int>(Cursor::TextInput)] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
        standard_[static_cast<int>(Cursor::ResizeHorizontal)] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
        standard_[static_cast<int>(Cursor::ResizeVertical)] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    }
    ~Cursors() {
        for (GLFWcursor* c : standard_)
            if (c) glfwDestroyCursor(c);
        drop_images();
    }

    void show(Cursor cursor, float content_scale) {
        const int scale = std::max(1, static_cast<int>(std::lround(content_scale)));
        if (cursor == shown_ && scale == image_scale_) return;
        if (scale != image_scale_) {
            drop_images();
            image_scale_ = scale;
        }
        shown_ = cursor;
        if (cursor == Cursor::Hidden) {
            glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
            return;
        }
        glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        GLFWcursor*& slot = images_[static_cast<int>(cursor)];
        if (!slot) {
            if (auto image = detail::cursor_image(cursor, scale)) {
                GLFWimage glfw_image{image->width, image->height, image->rgba.data()};
                slot = glfwCreateCursor(&glfw_image, image->hot_x, image->hot_y);
            }
        }
        GLFWcursor* chosen = slot ? slot : standard_[static_cast<int>(cursor)];
        glfwSetCursor(window_, chosen ? chosen : standard_[static_cast<int>(Cursor::Arrow)]);
    }

private:
    void drop_images() {
        for (GLFWcursor*& c : images_)
            if (c) {
                glfwDestroyCursor(c);
                c = nullptr;
            }
    }
    static constexpr int count = static_cast<int>(Cursor::Hidden) + 1;
    GLFWwindow* window_;
    std::array<GLFWcursor*, count> standard_{};
    std::array<GLFWcursor*, count> images_{};
    Cursor shown_ = Cursor::Default;
    int image_scale_ = 0;
};

// A fingerprint of what a frame draws, so a frame that draws exactly what is
// already on screen (a polling repaint with nothing new) is not rendered and
// presented again. Software rendering makes that the main cost of an idle
// window.
std::uint64_t fingerprint(const ImDrawData& data) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            h = (h ^ word) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(&data.DisplayPos, sizeof data.DisplayPos);
    mix(&data.DisplaySize, sizeof data.DisplaySize);
    mix(&data.FramebufferScale, sizeof data.FramebufferScale);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        mix(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        mix(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            mix(&cmd.ClipRect, sizeof cmd.ClipRect);
            mix(&cmd.TextureId, sizeof cmd.TextureId);
            mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
            mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
            mix(&cmd.ElemCount, sizeof cmd.ElemCount);
            mix(&cmd.UserCallback, sizeof cmd.UserCallback);
        }
    }
    return h;
}

void install_callbacks(GLFWwindow* handle) {
    glfwSetKeyCallback(handle, on_key);
    glfwSetCharCallback(handle, on_char);
    glfwSetCursorPosCallback(handle, on_cursor_pos);
    glfwSetCursorEnterCallback(handle, on_cursor_enter);
    glfwSetMouseButtonCallback(handle, on_mouse_button);
    glfwSetScrollCallback(handle, on_scroll);
    glfwSetWindowFocusCallback(handle, on_focus);
    glfwSetWindowCloseCallback(handle, on_close);
    glfwSetWindowRefreshCallback(handle, on_refresh);
    glfwSetFramebufferSizeCallback(handle, on_size);
    glfwSetWindowSizeCallback(handle, on_size);
    glfwSetWindowContentScaleCallback(handle, on_scale);
}

struct GlfwSession {
    bool ok = false;
    GlfwSession() { ok = glfwInit() == GLFW_TRUE; }
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

} // namespace

std::optional<ShellError> run_shell(const std::string& app_name, ShellOptions options, const AppFactory& factory) {
    glfwSetErrorCallback(on_glfw_error);
    last_glfw_error.clear();
    GlfwSession glfw;
    if (!glfw.ok) return ShellError{"could not start the window system: " + last_glfw_error};

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_name.c_str());
    GLFWwindow* handle = glfwCreateWindow(std::max(options.width, 100), std::max(options.height, 100),
                                          app_name.c_str(), nullptr, nullptr);
    if (!handle) return ShellError{"could not create a window: " + last_glfw_error};
    struct WindowCloser {
        GLFWwindow* handle;
        ~WindowCloser() { glfwDestroyWindow(handle); }
    } closer{handle};
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(1);

    Context context;
    Window window{handle, &context};
    glfwSetWindowUserPointer(handle, &window);

    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "toolkit_glfw";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.ClipboardUserData = handle;
    io.GetClipboardTextFn = get_clipboard;
    io.SetClipboardTextFn = set_clipboard;
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return ShellError{"could not start the OpenGL 3 renderer"};
    struct RendererCloser {
        ~RendererCloser() { ImGui_ImplOpenGL3_Shutdown(); }
    };
    auto renderer = std::make_unique<RendererCloser>();

    context.set_texture_uploader(std::make_unique<GlTextures>());
    auto dialogs = options.dialogs ? std::move(options.dialogs) : make_native_dialogs();
    context.set_dialogs(std::make_unique<ReleasingDialogs>(std::move(dialogs), context.queue()));
    context.set_title(app_name);
    context.take_title();
    Cursors cursors(handle);
    install_callbacks(handle);

    const auto font_files = find_system_fonts();
    auto rebuild_fonts = [&](float scale) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        context.fonts().build(*io.Fonts, font_files, context.style().text_sizes, scale);
        ImGui_ImplOpenGL3_CreateFontsTexture();
    };

    CreationContext creation{context};
    std::unique_ptr<App> app = factory(creation);
    if (!app) return ShellError{"the application could not be created"};

    std::optional<double> due_at = glfwGetTime(); // the first frame at once
    std::uint64_t presented = 0;
    // Frames that draw nothing new are not presented, so nothing waits for
    // the display; this cap keeps "another frame at once" requests (a held
    // button, queued input) from spinning.
    constexpr double min_frame_gap = 1.0 / 60.0;
    double last_frame = -min_frame_gap;
    for (;;) {
        glfwPollEvents();
        const double now = glfwGetTime();
        const bool wanted = window.woken || context.queue().pending() || (due_at && now >= *due_at);
        if (!wanted) {
            if (due_at) glfwWaitEventsTimeout(std::max(*due_at - now, 1e-4));
            else glfwWaitEvents();
            continue;
        }
        if (now < last_frame + min_frame_gap) {
            glfwWaitEventsTimeout(std::max(last_frame + min_frame_gap - now, 1e-4));
            continue;
        }
        last_frame = now;
        window.woken = false;

        const float scale = window.content_scale();
        if (context.fonts_outdated(scale)) rebuild_fonts(scale);
        int fb_width = 0, fb_height = 0;
        glfwGetFramebufferSize(handle, &fb_width, &fb_height);
        const ImVec2 logical(static_cast<float>(fb_width) / scale, static_cast<float>(fb_height) / scale);

        ImGui_ImplOpenGL3_NewFrame();
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        context.begin_frame(now, logical);
        run_app_frame(*app, context);
        context.end_frame();

        const std::uint64_t drawn = fingerprint(*ImGui::GetDrawData());
        if (fb_width > 0 && fb_height > 0 && (window.needs_present || drawn != presented)) {
            window.needs_present = false;
            presented = drawn;
            glViewport(0, 0, fb_width, fb_height);
            const ImVec4 clear = root_clear_color();
            glClearColor(clear.x * clear.w, clear.y * clear.w, clear.z * clear.w, clear.w);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(handle);
        }

        if (auto title = context.take_title()) glfwSetWindowTitle(handle, title->c_str());
        cursors.show(context.cursor(), scale);
        if (context.should_close()) break;
        if (auto after = context.repaint_after()) due_at = now + *after;
        else due_at.reset();
    }

    // The app and its textures go while the renderer still exists.
    app.reset();
    context.set_pictures(nullptr);
    return std::nullopt;
}

} // namespace toolkit
