// Which schema.org types count as a local business.
#include "local.h"

#include "core/py_literal.h"
#include "core/text.h"

namespace zelto::checks::local {

const std::set<std::string> FOOD = {
    "FoodEstablishment",  "Bakery",       "BarOrPub",   "Brewery", "CafeOrCoffeeShop", "Distillery",
    "FastFoodRestaurant", "IceCreamShop", "Restaurant", "Winery"};

namespace {

// LocalBusiness and its subtypes outside FOOD.
constexpr std::string_view OTHER_LOCAL = R"(
LocalBusiness AnimalShelter ArchiveOrganization AutomotiveBusiness AutoBodyShop AutoDealer
AutoPartsStore AutoRental AutoRepair AutoWash GasStation MotorcycleDealer MotorcycleRepair
ChildCare Dentist DryCleaningOrLaundry EmergencyService FireStation Hospital PoliceStation
EmploymentAgency EntertainmentBusiness AdultEntertainment AmusementPark ArtGallery Casino
ComedyClub MovieTheater NightClub FinancialService AccountingService AutomatedTeller
BankOrCreditUnion InsuranceAgency GovernmentOffice PostOffice HealthAndBeautyBusiness
BeautySalon DaySpa HairSalon HealthClub NailSalon TattooParlor HomeAndConstructionBusiness
Electrician GeneralContractor HVACBusiness HousePainter Locksmith MovingCompany Plumber
RoofingContractor InternetCafe LegalService Attorney Notary Library LodgingBusiness
BedAndBreakfast Campground Hostel Hotel Motel Resort SkiResort VacationRental MedicalBusiness
CommunityHealth Dermatology DietNutrition Emergency Geriatric Gynecologic MedicalClinic
CovidTestingFacility Midwifery Nursing Obstetric Oncologic Optician Optometric Otolaryngologic
Pediatric Pharmacy Physician IndividualPhysician PhysiciansOffice Physiotherapy PlasticSurgery
Podiatric PrimaryCare Psychiatric PublicHealth ProfessionalService RadioStation
RealEstateAgent RecyclingCenter SelfStorage ShoppingCenter SportsActivityLocation
BowlingAlley ExerciseGym GolfCourse PublicSwimmingPool SportsClub StadiumOrArena
TennisComplex Store BikeStore BookStore ClothingStore ComputerStore ConvenienceStore
DepartmentStore ElectronicsStore Florist FurnitureStore GardenStore GroceryStore
HardwareStore HobbyShop HomeGoodsStore JewelryStore LiquorStore MensClothingStore
MobilePhoneStore MovieRentalStore MusicStore OfficeEquipmentStore OutletStore PawnShop
PetStore ShoeStore SportingGoodsStore TireShop ToyStore WholesaleStore TelevisionStation
TouristInformationCenter TravelAgency
)";

std::set<std::string> local_types() {
  std::set<std::string> out = FOOD;
  for (auto& w : split_whitespace(OTHER_LOCAL)) out.insert(std::move(w));
  return out;
}

}  // namespace

const std::set<std::string> LOCAL_TYPES = local_types();

std::string short_type(std::string_view t) {
  std::string s(t);
  while (!s.empty() && s.back() == '/') s.pop_back();
  if (auto slash = s.rfind('/'); slash != std::string::npos) s = s.substr(slash + 1);
  if (auto hash = s.rfind('#'); hash != std::string::npos) s = s.substr(hash + 1);
  return s;
}

std::vector<std::string> types_of(const Json& n) {
  std::vector<std::string> out;
  const Json& t = member(n, "@type");
  auto take = [&](const Json& cand) {
    if (cand.is_string() && !cand.get_ref<const std::string&>().empty()) {
      out.push_back(short_type(cand.get_ref<const std::string&>()));
    }
  };
  if (t.is_array()) {
    for (const auto& cand : t) take(cand);
  } else {
    take(t);
  }
  return out;
}

bool is_local(const Json& n) {
  for (const auto& t : types_of(n)) {
    if (LOCAL_TYPES.count(t)) return true;
  }
  return false;
}

}  // namespace zelto::checks::local
