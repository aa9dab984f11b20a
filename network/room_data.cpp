/*
 * Pairs each ZK_NET_RECORD declaration in the header with its definition.
 */
#include "network/room_data.h"

#include "network/net_record_io.h"

namespace zk {

ZK_NET_RECORD_DEFINE(PlayerPickData)
ZK_NET_RECORD_DEFINE(RoomInfoData)

}  // namespace zk
