#include "cli/host_list.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/host_text.h"
#include "mapi/address_book.h"
#include "mapi/address_book_container.h"

namespace brackwater {
namespace {

using Morwick::AddressBookContainer;

std::string Counted(std::int64_t count) {
  char text[24];
  std::snprintf(text, sizeof text, "%9lld", static_cast<long long>(count));
  return text;
}

std::string EntryKey(const AddressBookContainer& container) {
  const SBinary* id = container.EntryId();
  if (id == nullptr || id->lpb == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(id->lpb), id->cb);
}

// Depth first on a stack of our own, each container once: a damaged address book may nest
// containers without end or list one inside itself.
void PrintContainers(std::vector<std::unique_ptr<AddressBookContainer>> containers, std::ostream& out) {
  struct Pending {
    std::unique_ptr<AddressBookContainer> container;
    int depth;
  };
  std::unordered_set<std::string> seen;
  std::vector<Pending> pending;
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) pending.push_back({std::move(*it), 0});
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    AddressBookContainer& container = *next.container;
    if (const std::string key = EntryKey(container); !key.empty() && !seen.insert(key).second) {
      container.Dispose();
      continue;
    }
    const std::string name = container.Name ? Printable(Utf8FromUtf16(*container.Name)) : "(no name)";
    out << "  " << Counted(container.ContentCount) << "  " << std::string(static_cast<std::size_t>(next.depth) * 2, ' ')
        << name << '\n';
    std::vector<std::unique_ptr<AddressBookContainer>> children;
    if (container.IsValid()) children = container.GetSubContainers();
    container.Dispose();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({std::move(*it), next.depth + 1});
  }
}

}  // namespace

std::string FolderTypeName(Morwick::ContainerClass type) {
  switch (type) {
    case Morwick::ContainerClass::Store: return "store";
    case Morwick::ContainerClass::Appointment: return "calendar";
    case Morwick::ContainerClass::Contact: return "contacts";
    case Morwick::ContainerClass::Journal: return "journal";
    case Morwick::ContainerClass::Note: return "mail";
    case Morwick::ContainerClass::StickyNote: return "notes";
    case Morwick::ContainerClass::Task: return "tasks";
    case Morwick::ContainerClass::None: break;
  }
  return "none";
}

std::string ProviderName(Morwick::StoreProviderTypes provider) {
  switch (provider) {
    case Morwick::StoreProviderTypes::PST: return "PST";
    case Morwick::StoreProviderTypes::Exchange: return "Exchange";
    case Morwick::StoreProviderTypes::PublicFolder: return "PublicFolder";
    case Morwick::StoreProviderTypes::Delegate: return "Delegate";
    case Morwick::StoreProviderTypes::Xport: return "Xport";
    case Morwick::StoreProviderTypes::LocalStore: return "LocalStore";
    case Morwick::StoreProviderTypes::PersistStore: return "PersistStore";
    case Morwick::StoreProviderTypes::Unknown: break;
  }
  return "Unknown";
}

void PrintInput(OpenedInput& input, std::ostream& out) {
  out << input.path << '\n';
  for (const StoreTree& tree : input.stores) {
    out << "  store: " << Printable(Utf8FromUtf16(tree.store->StoreName)) << "  (provider " << ProviderName(tree.store->StoreProvider())
        << (tree.store->IsDefaultStore() ? ", default" : "") << ")\n";
    out << "      items  type      folder\n";
    // Each path is its parent's, which came just before it in tree order, and its own name: built
    // so, a deep tree's paths cost what they print, not a walk up to the top for every folder.
    std::string path;
    std::vector<std::size_t> ends;
    for (const TreeFolder& node : tree.folders) {
      const auto depth = static_cast<std::size_t>(node.depth);
      if (depth == 0 || depth > ends.size()) {
        path = Printable(Utf8FromUtf16(node.folder->FullFolderPath()));
      } else {
        path.resize(ends[depth - 1]);
        path += '\\';
        path += Printable(Utf8FromUtf16(node.folder->FolderName));
      }
      ends.resize(depth);
      ends.push_back(path.size());
      char type[16];
      std::snprintf(type, sizeof type, "%-8s", FolderTypeName(node.folder->DefaultItemType()).c_str());
      out << "  " << Counted(node.folder->ContentCount) << "  " << type << "  " << path << '\n';
    }
  }
  Morwick::AddressBook addressBook(*input.session);
  auto containers = addressBook.GetSubAdrBookContainers();
  out << (containers.empty() ? "  address book: no containers\n" : "  address book:\n");
  if (!containers.empty()) {
    out << "    entries  container\n";
    PrintContainers(std::move(containers), out);
  }
  addressBook.Dispose();
}

}  // namespace brackwater
