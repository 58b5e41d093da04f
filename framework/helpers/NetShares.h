// NetShares: the listing behind IFileSystem::GetNetSharesInfo, a hash table
// (Wendiro's "Omnivell.HashTable") of CNetShareInfo objects by share name,
// and the system's share source: libsmbclient for a named computer, Samba's
// user shares for this one. User-interface thread (the listing blocks it for
// at most the network time-out).
#pragma once

#include "INetShareInfo.h"

#include <framework/loader/IObjectLoader.h>
#include <framework/wendiro/IWendiro.h>

#include <memory>

// The shares of computer (null: E_POINTER; empty: this computer) through source.
HRESULT GetNetSharesInfo(IObjectLoader* loader, BSTR computer, IDispatch** shares, INetShareSource& source);

// The system's shares. userShareFolder is Samba's user-share folder.
std::unique_ptr<INetShareSource> makeSystemNetShareSource(std::string userShareFolder = "/var/lib/samba/usershares");

// A new Wendiro hash table through the loader; E_FAIL when it cannot be had.
HRESULT createHashTable(IObjectLoader* loader, IWendiroHashTable** table);
