// The schema.org types that count as a local business.
#include "html/local_types.h"

#include <string_view>

#include "core/text.h"

namespace zelto::crawl {
namespace {

// Two whitespace-separated word lists become sets of type names, each set built on the first call
// that asks for it and shared by reference afterwards. The food words are served on their own and
// also folded into the wider local business set, so a food type written in this list alone reaches
// both.
constexpr std::string_view FOOD = R"(
FoodEstablishment Bakery BarOrPub Brewery CafeOrCoffeeShop Distillery FastFoodRestaurant
IceCreamShop Restaurant Winery
)";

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

// Line breaks in the raw strings part words just as spaces do, so the lists can be rewrapped
// freely, and a name written twice is held once. Nothing here folds case: a lookup for "Hotel"
// matches, one for "hotel" does not.
std::set<std::string> words_of(std::string_view text) {
  std::set<std::string> out;
  for (auto& w : split_whitespace(text)) out.insert(std::move(w));
  return out;
}

}  // namespace

const std::set<std::string>& food_types() {
  // Initialised once even if several threads make the first call together; callers share this one
  // set.
  static const std::set<std::string> food = words_of(FOOD);
  return food;
}

const std::set<std::string>& local_business_types() {
  static const std::set<std::string> local = [] {
    // A copy, because the food set is shared and must stay as it is while this one grows.
    std::set<std::string> out = food_types();
    // Takes over only names not yet in out: Bakery is there from the copy, Hotel arrives here.
    out.merge(words_of(OTHER_LOCAL));
    return out;
  }();
  return local;
}

}  // namespace zelto::crawl
