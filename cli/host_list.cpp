#include "cli/host_list.h"

#include <cstdio>
#include <memory>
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

void PrintContainers(std::vector<std::unique_ptr<AddressBookContainer>> containers, int depth, std::ostream& out) {
  for (auto& container : containers) {
    const std::string name = container->Name ? Printable(Utf8FromUtf16(*container->Name)) : "(no name)";
    out << "  " << Counted(container->ContentCount) << "  " << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << name << '\n';
    if (container->IsValid()) PrintContainers(container->GetSubContainers(), depth + 1, out);
    container->Dispose();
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
    for (const TreeFolder& node : tree.folders) {
      char type[16];
      std::snprintf(type, sizeof type, "%-8s", FolderTypeName(node.folder->DefaultItemType()).c_str());
      out << "  " << Counted(node.folder->ContentCount) << "  " << type << "  " << Printable(Utf8FromUtf16(node.folder->FullFolderPath))
          << '\n';
    }
  }
  Morwick::AddressBook addressBook(*input.session);
  auto containers = addressBook.GetSubAdrBookContainers();
  out << (containers.empty() ? "  address book: no containers\n" : "  address book:\n");
  if (!containers.empty()) {
    out << "    entries  container\n";
    PrintContainers(std::move(containers), 0, out);
  }
  addressBook.Dispose();
}

}  // namespace brackwater
