#pragma once
// The answers the sign-in reads, as the strict record readers define them: the identity
// service's discovery document and token answer, the e-mail sign-in's code challenge and tokens,
// and the saved-login record.
#include <optional>
#include <string_view>

#include "core/control/answer.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/sign_in.hpp"

namespace control::auth {
using Discovery = model::service::Discovery;
using Token = model::service::Token;
using Saved = model::service::Saved;
}  // namespace control::auth

namespace control::email_auth {
using Challenge = model::service::Challenge;
using Tokens = model::service::Tokens;
}  // namespace control::email_auth

namespace control {

// Success bodies of these records are read whole by their strict readers.
template <class T>
struct StrictAnswerReader {
  static std::optional<T> read(std::string_view body) {
    auto read = T::from_slice(body);
    if (!read) return std::nullopt;
    return std::move(*read);
  }
};

template <>
struct AnswerReader<model::service::Discovery> : StrictAnswerReader<model::service::Discovery> {};
template <>
struct AnswerReader<model::service::Token> : StrictAnswerReader<model::service::Token> {};
template <>
struct AnswerReader<model::service::Challenge> : StrictAnswerReader<model::service::Challenge> {};
template <>
struct AnswerReader<model::service::Tokens> : StrictAnswerReader<model::service::Tokens> {};

}  // namespace control
