#pragma once
// The application object that the window shell (shell.hpp) or the test
// harness drives once per frame.
//
//     class MyApp : public toolkit::App {
//         void ui(toolkit::Frame& frame) override {
//             ImGui::TextUnformatted("hello");        // draws into the root area
//             if (frame.close_requested() && dirty) frame.cancel_close();
//             frame.set_title("demo");
//         }
//     };
//
// `ui` runs inside the root area: a borderless ImGui window that covers the
// whole window and stays behind every floating window. Its ID-stack top is
// the root id (`toolkit::current_id()`).

#include "toolkit/context.hpp"

#include <string>

namespace toolkit {

class Frame {
public:
    explicit Frame(Context& context) : context_(context) {}

    Context& context() { return context_; }
    void set_title(std::string title) { context_.set_title(std::move(title)); }
    void close() { context_.close(); }
    void cancel_close() { context_.cancel_close(); }
    bool close_requested() const { return context_.input().close_requested(); }

private:
    Context& context_;
};

class App {
public:
    virtual ~App() = default;
    virtual void ui(Frame& frame) = 0;
};

// The root area's colour behind everything (unmultiplied RGBA 12, 12, 12, 180).
ImVec4 root_clear_color();

// Draws the root area for one frame and calls `app.ui` inside it. Call
// between Context::begin_frame and end_frame.
void run_app_frame(App& app, Context& context);

} // namespace toolkit
