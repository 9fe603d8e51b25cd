// The system's HTTP client as a table of answers: each server, port and
// object answers with a status, header lines and a body, or fails at a step.
// Every session, connection and request is recorded as the caller made it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/internet.h"
#include "text/text.h"

namespace solvix::testing {

class CMemoryInternet final : public IInternet {
 public:
  struct Answer {
    std::uint32_t status = 200;
    WString headers;  // header lines after the status line, each ending in "\r\n"
    std::string body;
    ErrorCode sendError = 0;
    ErrorCode statusError = 0;
    ErrorCode headersError = 0;
    ErrorCode readError = 0;  // the first read fails with it
  };
  struct Session {
    WString agent;
    std::uint32_t accessType = 0;
    WString proxy;
    std::uint32_t timeoutMs = 0, backOffMs = 0, retries = 0;  // 0: not set
  };
  struct Request {
    WString server;
    std::uint16_t port = 0;
    WString object;
    std::uint32_t flags = 0;
    WString headers;  // as added, in order
    bool sent = false;
    std::uint32_t status = 0;    // what the send was answered with
    std::uint32_t readSize = 0;  // the size of the first read asked
  };

  // Servers that resolve; any other fails its send with 12007.
  void AddAnswer(const WString& server, std::uint16_t port, const WString& object, Answer answer) {
    m_answers[{server, port, object}] = std::move(answer);
  }

  ErrorCode sessionError = 0;
  ErrorCode connectError = 0;
  ErrorCode openRequestError = 0;
  // When not empty, each answered send takes its status from the front
  // instead of its answer's.
  std::deque<std::uint32_t> nextStatuses;
  std::vector<Session> sessions;
  std::vector<Request> requests;
  std::vector<std::pair<WString, WString>> monikerCalls;  // (URL, path)
  std::map<WString, std::string> monikerFiles;  // what the moniker writes, by URL

  ErrorCode OpenSession(WStringView agent, std::uint32_t accessType, WStringView proxy,
                        std::unique_ptr<IInternetSession>* session) override;
  bool UrlmonDownload(WStringView url, WStringView localPath) override;

  // Known answer of a request, or null.
  const Answer* Find(const Request& request) const;

 private:
  std::map<std::tuple<WString, std::uint16_t, WString>, Answer> m_answers;
};

}  // namespace solvix::testing
