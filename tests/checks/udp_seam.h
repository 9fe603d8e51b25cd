// The system's UDP sockets with a test's hand on two things only: the port a
// connection goes to (the time check always asks port 123) and how long a
// wait may last (a silent server would cost five seconds a try). What the
// client asked for is recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/udp.h"

namespace solvix::testing {

class CSeamUdpNetwork final : public IUdpNetwork {
 public:
  CSeamUdpNetwork(std::uint16_t port, std::uint32_t longestWaitMs)
      : m_pReal(CreateSystemUdpNetwork()), m_nPort(port), m_nLongestWaitMs(longestWaitMs) {}

  int opened = 0;
  std::vector<std::string> hosts;
  std::vector<std::uint16_t> ports;
  std::vector<std::uint32_t> waits;

  ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>* socket) override {
    std::unique_ptr<IUdpSocket> real;
    const ErrorCode err = m_pReal->OpenUdpSocket(&real);
    if (err != kErrorSuccess) return err;
    ++opened;
    *socket = std::make_unique<CSocket>(*this, std::move(real));
    return kErrorSuccess;
  }

 private:
  class CSocket final : public IUdpSocket {
   public:
    CSocket(CSeamUdpNetwork& owner, std::unique_ptr<IUdpSocket> real) : m_owner(owner), m_pReal(std::move(real)) {}
    ErrorCode Connect(std::string_view host, std::uint16_t port) override {
      m_owner.hosts.emplace_back(host);
      m_owner.ports.push_back(port);
      return m_pReal->Connect(host, m_owner.m_nPort);
    }
    ErrorCode Send(const void* data, std::size_t size) override { return m_pReal->Send(data, size); }
    ErrorCode WaitReadable(std::uint32_t timeoutMs) override {
      m_owner.waits.push_back(timeoutMs);
      return m_pReal->WaitReadable(std::min(timeoutMs, m_owner.m_nLongestWaitMs));
    }
    ErrorCode Receive(void* buffer, std::size_t size, std::size_t* received) override {
      return m_pReal->Receive(buffer, size, received);
    }

   private:
    CSeamUdpNetwork& m_owner;
    std::unique_ptr<IUdpSocket> m_pReal;
  };

  std::unique_ptr<IUdpNetwork> m_pReal;
  std::uint16_t m_nPort;
  std::uint32_t m_nLongestWaitMs;
};

}  // namespace solvix::testing
