#pragma once
// One visitor made of several lambdas, for std::visit: each alternative goes
// to the lambda that takes it.

namespace quillary {

template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

} // namespace quillary
