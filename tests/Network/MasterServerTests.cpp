// The master server client against a master server of our own: a bare kit peer on 127.0.0.1 on a free
// port that reads the client's requests field by field and answers with the table and the master
// server's own messages. Registration and its updates from a running server, the refusals, host list
// queries with rows that are kept, dropped or listed without addresses, a client's redirect, and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Network/NetTestSupport.h"
#include "Platform/Net/NetDatabasePlugins.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

namespace master_server_test {
namespace {

using net_test::WaitUntil;

// Port 0 lets the system pick a free port, so Address() must be asked for it after start-up. The
// struct owns the peer through a plain pointer, and a copy would destroy the same peer a second
// time, so pass it by reference as Expect does.
struct MasterPeer {
  netkit::Peer* peer = netkit::CreatePeer();
  MasterPeer() { EXPECT_TRUE(peer->Startup(4, 0, "127.0.0.1")); }
  ~MasterPeer() { netkit::DestroyPeer(peer); }
  netkit::SystemAddress Address() const { return peer->GetInternalID(); }
  // Everything goes reliable and ordered on channel 0, so two messages to one client are handled
  // in the order they were sent. The query test builds on this when it sends an empty text before
  // a real one. The last argument, false, makes the address the single target and not the one a
  // broadcast leaves out.
  void Send(const netkit::BitStream& stream, const netkit::SystemAddress& to) {
    EXPECT_TRUE(peer->Send(stream, netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false));
  }
};

// A text is a 16-bit byte count followed by that many bytes, taken from the current bit position
// without aligning first. "soccer" is 0006 and six bytes. A count of 0 yields an empty string and
// skips the byte read.
std::string ReadText(netkit::BitStream& stream) {
  uint16_t count = 0;
  EXPECT_TRUE(stream.Read(count));
  std::string text(count, '\0');
  EXPECT_TRUE(count == 0 || stream.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), count));
  return text;
}

// The number travels as 64 raw bits. They are read as an integer and copied unchanged into the
// double; memcpy does that without breaking the aliasing rules a pointer cast would.
double ReadDouble(netkit::BitStream& stream) {
  uint64_t bits = 0;
  EXPECT_TRUE(stream.Read(bits));
  double value = 0;
  std::memcpy(&value, &bits, 8);
  return value;
}

// A row update as the master server reads it.
struct RowUpdate {
  // names, types, numbers and texts get one entry per cell, so the same index means the same
  // column in all four. addresses stands apart: it holds the bytes of the last cell of type 2.
  std::string table;
  bool hasRowID = false;
  int32_t rowID = -1;
  std::vector<std::string> names;
  std::vector<uint8_t> types;
  std::vector<double> numbers;  // by cell, 0 for the others
  std::vector<std::string> texts;
  std::vector<uint8_t> addresses;
};

// Reads the fields strictly in wire order, because a bit stream has no markers to find them by:
// one wrong width shifts everything after it. The checks are EXPECT and not ASSERT since the
// function returns a value. The result holds copies, so the caller may free the packet right
// afterwards.
RowUpdate ReadRowUpdate(const netkit::Packet& packet) {
  netkit::BitStream stream(packet.data, packet.length);
  RowUpdate update;
  uint8_t head[4] = {};
  EXPECT_TRUE(stream.ReadBytes(head, 4));
  EXPECT_EQ(head[0], netkit::kIDDatabaseUpdateRow);
  EXPECT_EQ(head[1], 2);
  EXPECT_EQ(head[2], 0);
  EXPECT_EQ(head[3], 0);
  update.table = ReadText(stream);
  EXPECT_FALSE(stream.ReadBit());  // no password
  uint8_t mode = 0, count = 0;
  stream.Read(mode);
  EXPECT_EQ(mode, 1);
  update.hasRowID = stream.ReadBit();
  // The row number is on the wire only when the flag bit before it is set. Without it rowID stays
  // -1, and the next byte is already the cell count.
  if (update.hasRowID) stream.Read(update.rowID);
  stream.Read(count);
  for (int i = 0; i < count; ++i) {
    update.names.push_back(ReadText(stream));
    uint8_t type = 0;
    stream.Read(type);
    update.types.push_back(type);
    // The bit marks an empty cell, so 0 means that a value follows in the form its type calls for:
    // 0 a number, 1 a text, 2 a block of bytes.
    EXPECT_FALSE(stream.ReadBit());  // a value follows
    double number = 0;
    std::string text;
    if (type == 0) number = ReadDouble(stream);
    if (type == 1) text = ReadText(stream);
    if (type == 2) {
      uint32_t length = 0;
      stream.Read(length);
      // The bytes of a block start on a byte boundary, while the flag bits before them leave the
      // offset anywhere. Rounding up moves offset 83 to 88 and leaves 88 where it is. It is done
      // for an empty block too, so the next cell is read from the aligned position.
      stream.SetReadOffset((stream.GetReadOffset() + 7) & ~7u);
      update.addresses.resize(length);
      if (length > 0) {
        EXPECT_TRUE(stream.ReadBytes(update.addresses.data(), length));
      }
    }
    update.numbers.push_back(number);
    update.texts.push_back(text);
  }
  // The packet length counts whole bytes, so up to seven bits of padding may remain after the last
  // field. Dividing by 8 lets those pass, 5 / 8 = 0, while a whole unread byte fails the check.
  EXPECT_EQ(stream.GetNumberOfUnreadBits() / 8, 0u);
  return update;
}

// Gives each test a fresh network manager and master server interface, both placed in the manager
// context. Tests drive them by hand through Frame() or Expect().
class MasterServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Network = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Network->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Network);
    m_Master = static_cast<MasterServerInterface*>(
        ProduceObject(kClassIDMasterServerInterface, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotMasterServerInterface, m_Master);
  }
  // Takes down in the reverse order of SetUp, after closing the connections. Each slot is cleared
  // before its object is destroyed, so the context does not hold a pointer to a dead manager.
  void TearDown() override {
    m_Network->Disconnect(0, true);
    SetManagerInContext(kManagerSlotMasterServerInterface, nullptr);
    DestroySingleObject(m_Master);
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Network);
  }
  // One turn of both managers, the network first. No background loop runs them here, so any wait
  // for a reply has to call this inside its condition or nothing moves on.
  void Frame() {
    m_Network->Update();
    m_Master->Update();
  }
  // The next packet with the identifier the master server receives, the managers running meanwhile.
  netkit::Packet* Expect(MasterPeer& master, uint8_t identifier) {
    // Stays null if the wait gives up, so callers assert on it before use. A packet that is found
    // belongs to the caller, who hands it back to the master's peer.
    netkit::Packet* found = nullptr;
    WaitUntil([&] {
      Frame();
      // Empties the queue up to the first match. Packets of other kinds, such as connection
      // events, are freed and lost, while those behind the match stay queued for the next call.
      while (netkit::Packet* packet = master.peer->Receive()) {
        if (packet->length > 0 && packet->data[0] == identifier) {
          found = packet;
          return true;
        }
        master.peer->DeallocatePacket(packet);
      }
      return false;
    });
    return found;
  }

  NetworkManager* m_Network = nullptr;
  MasterServerInterface* m_Master = nullptr;
};

TEST_F(MasterServerTest, AServerRegistersOnceThenUpdatesOnlyWhatChangedWithItsIdentifier) {
  MasterPeer master;
  // Four connections are asked for here, and the registration below must state a player limit of
  // 5: the four and the server itself, which is also the one connected player.
  ASSERT_EQ(m_Network->InitializeServer(4, 0), 0);
  m_Master->SetMasterServerAddress(master.Address());
  m_Master->SetUpdateRate(0);
  m_Master->RegisterHost("soccer", "Friday match", "bring boots");
  netkit::Packet* packet = Expect(master, netkit::kIDDatabaseUpdateRow);
  ASSERT_NE(packet, nullptr);
  // Kept because the packet is freed before the master server answers; this is where the
  // identifier message goes.
  const netkit::SystemAddress server = packet->systemAddress;
  RowUpdate registration = ReadRowUpdate(*packet);
  master.peer->DeallocatePacket(packet);
  EXPECT_EQ(registration.table, "soccer");
  EXPECT_FALSE(registration.hasRowID);
  const std::vector<std::string> names = {"NAT",        "Game name", "Connected players", "Player limit",
                                          "Password protected", "IP address", "Port", "Comment"};
  EXPECT_EQ(registration.names, names);
  EXPECT_EQ(registration.types, (std::vector<uint8_t>{0, 1, 0, 0, 0, 2, 0, 1}));
  EXPECT_EQ(registration.numbers[0], 0.0);
  EXPECT_EQ(registration.texts[1], "Friday match");
  EXPECT_EQ(registration.numbers[2], 1.0);  // the server counts itself
  EXPECT_EQ(registration.numbers[3], 5.0);
  EXPECT_EQ(registration.numbers[4], 0.0);
  EXPECT_EQ(registration.numbers[6], static_cast<double>(m_Network->GetLocalPort()));
  EXPECT_EQ(registration.texts[7], "bring boots");
  // Addresses come in slots of 16 bytes, so the block must be a whole number of slots. How many
  // there are depends on the machine, and a size of 0 passes too.
  EXPECT_EQ(registration.addresses.size() % 16, 0u);
  EXPECT_TRUE(m_Master->IsRegistered());
  // Connected now, and within 2 s of the first: nothing is sent (the next update below shows it).
  m_Master->RegisterHost("soccer", "Another name", "ignored");
  EXPECT_EQ(m_Master->GetGameName(), "Friday match");

  netkit::BitStream identifier;
  // The master server's answer to a registration is one byte of message kind and the 32-bit number
  // of the new row.
  identifier.Write(static_cast<uint8_t>(kMasterServerIdentifier));
  identifier.Write(static_cast<uint32_t>(77));
  master.Send(identifier, server);
  // The number is taken in during a frame, so the test waits for it. An update sent earlier could
  // not carry the 77 that is checked below.
  ASSERT_TRUE(WaitUntil([&] {
    Frame();
    return m_Master->GetRowIdentifier() == 77;
  }));

  // Nothing changed: no update. Then a password: one update, carrying the identifier. The channel is
  // ordered, so the next row update the master server sees shows that the first sent nothing.
  m_Master->SendHostUpdate();
  m_Network->SetIncomingPassword("secret");
  m_Master->SendHostUpdate();
  packet = Expect(master, netkit::kIDDatabaseUpdateRow);
  ASSERT_NE(packet, nullptr);
  RowUpdate update = ReadRowUpdate(*packet);
  master.peer->DeallocatePacket(packet);
  EXPECT_TRUE(update.hasRowID);
  EXPECT_EQ(update.rowID, 77);
  EXPECT_EQ(update.numbers[4], 1.0);

  // Unregistering removes the row: 77, the table, no password, the identifier.
  m_Master->UnregisterHost();
  packet = Expect(master, netkit::kIDDatabaseRemoveRow);
  ASSERT_NE(packet, nullptr);
  netkit::BitStream removal(packet->data, packet->length);
  // Skips the kind byte. Unlike a row update, a removal has no further head bytes: the table's
  // name comes next, and the row number follows the single password bit without alignment.
  removal.IgnoreBits(8);
  EXPECT_EQ(ReadText(removal), "soccer");
  EXPECT_FALSE(removal.ReadBit());
  uint32_t row = 0;
  EXPECT_TRUE(removal.Read(row));
  EXPECT_EQ(row, 77u);
  master.peer->DeallocatePacket(packet);
  EXPECT_FALSE(m_Master->IsRegistered());
  EXPECT_EQ(m_Master->GetRowIdentifier(), -1);
}

// The clock is handed over as a plain function, which cannot capture anything, so the time sits in
// a global. It is in seconds and is moved forward, not reset, between cases.
double gClock = 0.0;
double TestClock() { return gClock; }

// For "ab" the clock reads 100 at registration, 105 in the first frame and 111 in the second,
// which is 11 s on and past the 10 s rate. For "a" the same steps run from 211 to 222, yet no
// update may go out.
TEST_F(MasterServerTest, PeriodicUpdatesFollowTheRateButNotForANameOfOneCharacter) {
  struct Case {
    const char* name;
    bool updated;
  };
  for (const Case& c : {Case{"ab", true}, Case{"a", false}}) {
    SCOPED_TRACE(c.name);
    MasterPeer master;
    // Both cases share the fixture's managers, so the server is closed and started again to give
    // the second case a new registration. In the first case there is nothing to close yet.
    m_Network->Disconnect(0, true);
    ASSERT_EQ(m_Network->InitializeServer(4, 0), 0);
    gClock += 100.0;  // well past the last case's registration
    m_Master->SetClockForTests(&TestClock);
    m_Master->SetMasterServerAddress(master.Address());
    m_Master->RegisterHost("soccer", c.name, "");
    netkit::Packet* packet = Expect(master, netkit::kIDDatabaseUpdateRow);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(ReadRowUpdate(*packet).texts[1], c.name);  // a one-character name registers
    master.peer->DeallocatePacket(packet);
    m_Network->SetIncomingPassword("secret");
    gClock += 5.0;  // within the rate of 10 s: no update yet
    Frame();
    gClock += 6.0;
    Frame();
    // An update took the new cells; without one they are still to change.
    EXPECT_EQ(m_Master->RefreshHostCells(), !c.updated);
    // The absence of a packet cannot be waited for without running into the deadline, so for "a"
    // the check above has to do: the changed password cell is still pending. Only "ab" has a
    // packet to read.
    if (c.updated) {
      packet = Expect(master, netkit::kIDDatabaseUpdateRow);
      ASSERT_NE(packet, nullptr);
      EXPECT_EQ(ReadRowUpdate(*packet).numbers[4], 1.0);
      master.peer->DeallocatePacket(packet);
    }
    // Undone for the next case, which must register without a password so that setting it again
    // counts as a change.
    m_Network->SetIncomingPassword("");
    m_Master->SetClockForTests(nullptr);
  }
}

TEST_F(MasterServerTest, RegistrationsThatCannotBeMadeSayWhyAndSendNothing) {
  struct Case {
    const char* type;
    const char* name;
    bool running;
    const char* error;
  };
  const Case cases[] = {
      {"", "name", true, "Empty game type given during host registration, aborting"},
      {"soccer", "", true, "Empty game name given during host registration, aborting"},
      {"soccer", "name", false, "It's not possible to register a host until it is running."},
  };
  MasterPeer master;
  m_Master->SetMasterServerAddress(master.Address());
  // All cases run on the same interface, so a refusal that left something behind would show in the
  // checks of a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    m_Network->Disconnect(0, true);
    if (c.running) {
      ASSERT_EQ(m_Network->InitializeServer(2, 0), 0);
    }
    // Made anew for each case, so a message logged by an earlier one cannot satisfy this check.
    LogCapture log;
    m_Master->RegisterHost(c.type, c.name, "");
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_FALSE(m_Master->IsRegistered());
    // Nothing registered, nothing pending and no game type kept: this is how the test sees that no
    // request is left to be sent. The master's own queue is not read.
    EXPECT_FALSE(m_Master->IsRegistrationPending());
    EXPECT_TRUE(m_Master->GetGameType().empty());
  }
}

// A reply table of the master server's shape: thirteen columns, read from the fifth on.
netkit::DatabaseTable ReplyTable() {
  netkit::DatabaseTable table;
  const char* names[13] = {"a", "b", "c", "d", "NAT", "Game name", "Connected players", "Player limit",
                           "Password protected", "IP address", "Port", "Comment", "GUID"};
  // The same type numbers as in a row update: the name, comment and GUID (columns 5, 11 and 12)
  // are texts, the IP address (column 9) is bytes and the rest are numbers.
  const uint8_t types[13] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
  for (int i = 0; i < 13; ++i) table.columns.push_back({names[i], types[i]});
  return table;
}

// Fills columns 4 to 10 and, unless guid is null, column 12. The first four and the comment stay
// as resize made them, so a test that wants a comment sets cell 11 itself.
netkit::DatabaseRow Row(uint32_t id, const std::string& name, std::vector<uint8_t> ip, const char* guid) {
  netkit::DatabaseRow row;
  row.rowID = id;
  row.cells.resize(13);
  auto number = [&](int column, double value) {
    row.cells[column].empty = false;
    row.cells[column].type = 0;
    row.cells[column].number = value;
  };
  auto text = [&](int column, const std::string& value) {
    row.cells[column].empty = false;
    row.cells[column].type = 1;
    row.cells[column].text = value;
  };
  number(4, 1);
  text(5, name);
  // A fraction on purpose: the host list must show 3 players, which tells cutting off from
  // rounding, which would give 4.
  number(6, 3.9);
  number(7, 8);
  number(8, 1);
  row.cells[9].empty = false;
  row.cells[9].type = 2;
  row.cells[9].bytes = std::move(ip);
  number(10, 25000);
  if (guid != nullptr) text(12, guid);
  return row;
}

// Writes each address as text at the start of its own 16-byte slot, the rest staying zero: the
// second one begins at byte 16. The size is the caller's and must hold all the slots, since the
// copy does not check it. A larger size leaves empty slots, 48 with two addresses leaving one.
std::vector<uint8_t> Addresses(std::vector<std::string> dotted, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  for (size_t i = 0; i < dotted.size(); ++i) std::memcpy(bytes.data() + i * 16, dotted[i].c_str(), dotted[i].size());
  return bytes;
}

TEST_F(MasterServerTest, AQueryListsTheWellFormedRowsInRowOrderAndARedirectAsksTheNewServer) {
  MasterPeer first, second;
  m_Master->SetMasterServerAddress(first.Address());
  m_Master->QueryHostList("soccer");
  netkit::Packet* packet = Expect(first, netkit::kIDDatabaseQuery);
  ASSERT_NE(packet, nullptr);
  const netkit::SystemAddress client = packet->systemAddress;
  // Compared as a whole, so any change of field order or width shows. The head has the shape of a
  // row update's, a kind byte and then 2, 0, 0; 0006 is the length of "soccer".
  EXPECT_EQ(net_test::Hex(packet->data, packet->length), "4b020000" "0006" + net_test::Hex(
      reinterpret_cast<const uint8_t*>("soccer"), 6) + "000000" "00");
  first.peer->DeallocatePacket(packet);

  netkit::DatabaseTable table = ReplyTable();
  // Rows go in as 9, 2, 5 and must be listed as 5, 9. Row 9 has a block of 20 bytes, no multiple
  // of 16, and is listed without addresses. Row 2 lacks its GUID and is dropped. Row 5 has an
  // empty third slot, which must not become an address.
  table.rows.push_back(Row(9, "odd blob", std::vector<uint8_t>(20, '1'), "33"));
  table.rows.push_back(Row(2, "no guid", Addresses({"10.0.0.2"}, 16), nullptr));
  table.rows.push_back(Row(5, "good", Addresses({"10.0.0.5", "192.168.1.5"}, 48), "1234"));
  // back() is row 5, the one just added. Row 9 keeps its unset comment and is listed with an empty
  // one, so a missing comment does not drop a row as a missing GUID does.
  table.rows.back().cells[11] = {false, 1, 0, "come along", {}, 0};
  netkit::BitStream reply;
  reply.Write(static_cast<uint8_t>(netkit::kIDDatabaseQueryReply));
  netkit::WriteTable(table, reply);
  // Has to exist before the reply goes out, because the messages are logged while the frames below
  // handle it. It stays in place for the texts further down.
  LogCapture log;
  first.Send(reply, client);
  ASSERT_TRUE(WaitUntil([&] {
    Frame();
    return log.Contains("Received malformed data in the host list") && m_Master->GetHostList().size() == 2;
  }));
  const std::vector<HostData>& hosts = m_Master->GetHostList();
  EXPECT_EQ(hosts[0].gameName, "good");
  EXPECT_EQ(hosts[0].gameType, "soccer");
  EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.0.0.5", "192.168.1.5"}));
  EXPECT_EQ(hosts[0].connectedPlayers, 3);
  EXPECT_EQ(hosts[0].playerLimit, 8);
  EXPECT_EQ(hosts[0].port, 25000);
  EXPECT_TRUE(hosts[0].passwordProtected);
  EXPECT_EQ(hosts[0].useNat, 1);
  EXPECT_EQ(hosts[0].comment, "come along");
  EXPECT_EQ(hosts[0].guid, "1234");
  EXPECT_EQ(hosts[1].gameName, "odd blob");
  EXPECT_TRUE(hosts[1].IP.empty());
  EXPECT_EQ(hosts[1].comment, "");
  EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));

  // A text of length 0 logs nothing; one with bytes is shown.
  for (const char* text : {"", "maintenance at noon"}) {
    netkit::BitStream message;
    message.Write(static_cast<uint8_t>(kMasterServerText));
    message.Write(static_cast<uint32_t>(std::strlen(text)));
    message.WriteBytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    first.Send(message, client);
  }
  ASSERT_TRUE(WaitUntil([&] {
    Frame();
    return log.Contains("Message from master server: maintenance at noon");
  }));
  // Both searches give the first place found. Had the empty text been logged, the bare prefix
  // would turn up earlier than the full message and the two positions would differ.
  EXPECT_EQ(log.All().find("Message from master server: maintenance"), log.All().find("Message from master server:"));

  // The redirect: the query peer starts over and sends the same query to the new address.
  netkit::BitStream redirect;
  redirect.Write(static_cast<uint8_t>(kMasterServerRedirect));
  // Addresses travel with their bits inverted and ports as they are. The first pair is the new
  // master server, the second the facilitator, given a port of its own, 50005, so that the two
  // cannot be mixed up.
  redirect.Write(~second.Address().binaryAddress);
  redirect.Write(second.Address().port);
  redirect.Write(~second.Address().binaryAddress);
  redirect.Write(static_cast<uint16_t>(50005));
  first.Send(redirect, client);
  // The test does not call QueryHostList again: the client itself has to repeat the query to the
  // second master.
  packet = Expect(second, netkit::kIDDatabaseQuery);
  ASSERT_NE(packet, nullptr);
  netkit::BitStream query(packet->data, packet->length);
  query.IgnoreBits(32);
  EXPECT_EQ(ReadText(query), "soccer");
  second.peer->DeallocatePacket(packet);
  EXPECT_EQ(m_Master->GetMasterServerAddress(), second.Address());
  EXPECT_EQ(m_Network->GetFacilitatorAddress().port, 50005);
}

// The query peer only connects out: a stranger who would hand it a host list or a redirect is refused.
TEST_F(MasterServerTest, TheQueryPeerTakesNoConnectionFromAStranger) {
  MasterPeer master, stranger;
  m_Master->SetMasterServerAddress(master.Address());
  m_Master->QueryHostList("soccer");
  netkit::Packet* packet = Expect(master, netkit::kIDDatabaseQuery);
  ASSERT_NE(packet, nullptr);
  master.peer->DeallocatePacket(packet);
  // The query peer's port can be asked for now, since the query that arrived shows that the peer
  // is up and running.
  const netkit::SystemAddress query = m_Master->GetQueryPeer()->GetInternalID();
  ASSERT_TRUE(stranger.peer->Connect("127.0.0.1", query.port, nullptr, 0, 2, 100));
  packet = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    Frame();
    packet = stranger.peer->Receive();
    // An acceptance ends the wait as well, so a wrongly opened connection fails at once in the
    // check below and not at the deadline. Other packets are freed and the wait goes on.
    if (packet != nullptr && packet->data[0] != netkit::kIDNoFreeIncomingConnections &&
        packet->data[0] != netkit::kIDConnectionAttemptFailed && packet->data[0] != netkit::kIDConnectionRequestAccepted) {
      stranger.peer->DeallocatePacket(packet);
      packet = nullptr;
    }
    return packet != nullptr;
  }));
  EXPECT_NE(packet->data[0], netkit::kIDConnectionRequestAccepted);
  stranger.peer->DeallocatePacket(packet);
}

}  // namespace
}  // namespace master_server_test
